#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, when missing.
# Sourced by run.sh and test.sh. Elsewhere, install by hand: CMake 3.20+,
# g++ 12+, GoogleTest and Google Benchmark, clang with libFuzzer,
# mingw-w64 for i686 (i686-w64-mingw32-g++), 32-bit Wine, zip, unzip and git.
set -euo pipefail

veltrane_missing_packages() {
    local wanted=(cmake g++ make libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev
                  g++-mingw-w64-i686 binutils-mingw-w64-i686 libinih-dev pkg-config python3 wine wine32:i386
                  zip unzip git)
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
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# Builds the native tree (unit tests, veltrane-check) and the 32-bit Windows
# tree (Veltrane.asi, the simulated host, the Windows test binaries).
veltrane_build() {
    local root=$1
    cmake -S "$root" -B "$root/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_WERROR=ON >/dev/null
    cmake --build "$root/build/native" -j"$(nproc)"
    cmake -S "$root" -B "$root/build/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DVELTRANE_WERROR=ON >/dev/null
    cmake --build "$root/build/windows" -j"$(nproc)"
    cp "$root/build/windows/Veltrane.asi" "$root/dist/Veltrane.asi"
}

# Wine wants a prefix of its own; the first start creates it (about 20 s).
veltrane_wine_env() {
    export WINEDEBUG=-all
    export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-veltrane}"
    export WINEARCH=win32
    # No .NET or HTML engine is needed; without this a new prefix asks to install them.
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
    if [ ! -d "$WINEPREFIX" ]; then
        echo "Creating the Wine prefix in $WINEPREFIX..."
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w || true
    fi
}
