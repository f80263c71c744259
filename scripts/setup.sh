#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, when missing, and
# answers the one question the scripts ask of the machine: can it run 32-bit
# programs? Sourced by run.sh, test.sh, bench/run.sh and the Wine wrappers.
# 32-bit Wine is installed on every machine: where the kernel cannot run it,
# the emulated PC of scripts/pc32 (qemu-system-x86, busybox-static) runs it
# from this machine's own files. Elsewhere, install by hand: CMake 3.20+,
# g++ 12+, GoogleTest and Google Benchmark, clang with libFuzzer, mingw-w64
# for i686 and x86_64, 64-bit and 32-bit Wine, zip, unzip and git for the
# release, and qemu-system-x86 and busybox-static for the emulated PC.
set -euo pipefail

# The smallest 32-bit x86 Linux program: an ELF header, one program header and
# exit(0) through int 0x80. Kernels built without the 32-bit ABI refuse it with
# "Exec format error", and 32-bit Wine with it; it needs no package to exist.
veltrane_write_32bit_probe() {
    printf '\177ELF\1\1\1\0\0\0\0\0\0\0\0\0'                 # 32-bit, little-endian
    printf '\2\0\3\0\1\0\0\0\124\200\4\10\64\0\0\0'          # executable, i386, entry 0x8048054
    printf '\0\0\0\0\0\0\0\0\64\0\40\0\1\0\0\0\0\0\0\0'      # one program header
    printf '\1\0\0\0\0\0\0\0\0\200\4\10\0\200\4\10'          # load the file at 0x8048000...
    printf '\135\0\0\0\135\0\0\0\5\0\0\0\0\20\0\0'           # ...93 bytes, read and execute
    printf '\270\1\0\0\0\61\333\315\200'                     # mov eax,1; xor ebx,ebx; int 0x80
}

# The one probe. Succeeds when this machine runs 32-bit programs; otherwise
# prints why not. VELTRANE_RUN_32BIT=no (or yes) forces the answer, to try the
# other sort of machine on this one.
veltrane_runs_32bit() {
    case "${VELTRANE_RUN_32BIT:-}" in
        yes) return 0 ;;
        no) echo "VELTRANE_RUN_32BIT=no says this machine cannot run 32-bit programs"; return 1 ;;
    esac
    local probe result=0 why
    probe=$(mktemp "${TMPDIR:-/tmp}/veltrane-probe32.XXXXXX")
    veltrane_write_32bit_probe >"$probe"
    chmod +x "$probe"
    why=$("$probe" 2>&1) || result=$?
    rm -f "$probe"
    [ "$result" = 0 ] && return 0
    why=$(printf '%s' "$why" | sed -n 's/.*: //p' | tail -n 1)
    echo "this machine cannot run 32-bit programs (${why:-exit status $result})"
    return 1
}

veltrane_missing_packages() {
    local wanted=(cmake g++ make libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev
                  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
                  libinih-dev pkg-config python3 wine wine64 wine32:i386
                  zip unzip git
                  qemu-system-x86 busybox-static xvfb xauth imagemagick fonts-wine)
    local package
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

veltrane_setup() {
    local missing
    missing=$(veltrane_missing_packages | tr '\n' ' ')
    [ -z "${missing// /}" ] && return 0
    if ! command -v apt-get >/dev/null || [ "$(id -u)" != 0 ]; then
        echo "Missing packages: $missing" >&2
        echo "Install them (Debian names shown) and run again." >&2
        return 1
    fi
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    case " $missing " in
        *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
    esac
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# Builds the native tree (unit tests, veltrane-check), the 32-bit Windows tree
# (Veltrane.asi as shipped, the simulated host, the Windows test programs) and
# the same Windows sources for x86_64, which carry the Windows tests on
# machines that cannot run 32-bit programs.
veltrane_build() {
    local root=$1
    cmake -S "$root" -B "$root/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_WERROR=ON >/dev/null
    cmake --build "$root/build/native" -j"$(nproc)"
    veltrane_build_windows "$root" windows mingw-i686
    veltrane_build_windows "$root" windows64 mingw-x86_64
    cp "$root/build/windows/Veltrane.asi" "$root/dist/Veltrane.asi"
}

# One Windows tree: build/<tree> from cmake/<toolchain>.cmake.
veltrane_build_windows() {
    local root=$1 tree=$2 toolchain=$3
    cmake -S "$root" -B "$root/build/$tree" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DVELTRANE_WERROR=ON >/dev/null
    cmake --build "$root/build/$tree" -j"$(nproc)"
}

# The Windows tree that runs here: windows (32-bit, what players get) where
# 32-bit programs run, else windows64 (the same sources for x86_64).
veltrane_runnable_windows_tree() {
    if veltrane_runs_32bit >/dev/null; then echo windows; else echo windows64; fi
}

# In the emulated PC (scripts/pc32) the home folder vanishes with the guest:
# the 32-bit prefix is made once and kept in the folder shared with the host,
# then used through the guest's cached view of that folder, where Wine's
# writes stay in the guest's memory. Made in the guest's memory and copied
# over in one go (about 50 s; made in the shared folder itself, its many
# small writes took minutes), under another name renamed when complete, so a
# guest stopped halfway leaves none.
veltrane_pc32_prefix() {
    local kept=$VELTRANE_PC32_SHARE/wineprefix32 made
    [ -d "$kept" ] && return 0
    echo "Creating the 32-bit Wine prefix, kept in $kept..." >&2
    made=$(mktemp -d)/wineprefix32
    WINEPREFIX=$made WINEARCH=win32 wine wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX=$made wineserver -w || true
    [ -f "$made/system.reg" ] || { echo "no Wine prefix was made in $made" >&2; return 1; }
    rm -rf "$kept.new"
    cp -a "$made" "$kept.new"
    rm -rf "$made"
    mv "$kept.new" "$kept"
}

# Sets up Wine for one width (32 or 64) in a prefix of its own, and puts the
# command that runs a Windows program of that width in VELTRANE_WINE. The
# first start creates the prefix (about 20 s).
veltrane_wine_env() {
    local bits=${1:-32}
    export WINEDEBUG=-all
    # No .NET or HTML engine is needed; without this a new prefix asks to install them.
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
    if [ "$bits" = 64 ]; then
        export WINEPREFIX="${VELTRANE_WINEPREFIX64:-$HOME/.wine-veltrane64}" WINEARCH=win64
        # Straight to the 64-bit loader: /usr/bin/wine takes the 32-bit one whenever it is installed.
        VELTRANE_WINE=/usr/lib/wine/wine64
        [ -x "$VELTRANE_WINE" ] || VELTRANE_WINE=wine64
    else
        local home32=$HOME/.wine-veltrane
        if [ -n "${VELTRANE_PC32_SHARE:-}" ] && [ -z "${VELTRANE_WINEPREFIX32:-}" ]; then
            veltrane_pc32_prefix
            home32=$VELTRANE_PC32_SHARE_VIEW/wineprefix32
        fi
        export WINEPREFIX="${VELTRANE_WINEPREFIX32:-$home32}" WINEARCH=win32
        VELTRANE_WINE=wine
    fi
    if [ ! -d "$WINEPREFIX" ]; then
        echo "Creating the $bits-bit Wine prefix in $WINEPREFIX..." >&2
        "$VELTRANE_WINE" wineboot -i >/dev/null 2>&1 || true
        wineserver -w || true
    fi
}
