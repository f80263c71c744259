#!/usr/bin/env bash
# The release players download: Veltrane-<version>.zip (Veltrane.asi,
# Veltrane.ini, veltrane-check.exe, veltrane-settings.exe, README.txt) and
# SHA256SUMS covering the zip and each file in it. The same commit gives the
# same bytes, whatever the folder, the time, the user's locale, time zone or
# umask.
#
#   scripts/release.sh            this checkout, built in build/release, into dist/
#   . scripts/release.sh && veltrane_release SOURCE BUILD OUT
#
# Needs CMake, make, mingw-w64 for i686, zip and git (for the commit's date; or
# set SOURCE_DATE_EPOCH). It only cross-builds: nothing it makes is run.

# veltrane_release SOURCE BUILD OUT: configures BUILD as the 32-bit Windows
# tree of SOURCE (or keeps its configuration), builds the programs
# players get and writes OUT/Veltrane-<version>.zip and OUT/SHA256SUMS.
veltrane_release() {
    local source build out
    source=$(cd "$1" && pwd)
    build=$2
    out=$3
    mkdir -p "$build" "$out"
    build=$(cd "$build" && pwd)
    out=$(cd "$out" && pwd)
    (
        set -euo pipefail
        # Compiler messages, the sort order of names and the zip's DOS times
        # (local time, without a zone) must not depend on who builds.
        export LC_ALL=C TZ=UTC
        umask 022
        local epoch=${SOURCE_DATE_EPOCH:-}
        if [ -z "$epoch" ]; then
            epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null) || {
                echo "release: $source is no git checkout; set SOURCE_DATE_EPOCH to the commit's time" >&2
                exit 1
            }
        fi
        # The date is for the zip only. ld would stamp it into the programs,
        # but a tree built earlier without it would keep its own stamp; the
        # build leaves the stamp out instead (--no-insert-timestamp).
        unset SOURCE_DATE_EPOCH

        # A new tree needs no tests (nor GoogleTest's sources); a tree that
        # exists already keeps its own options.
        local options=()
        [ -f "$build/CMakeCache.txt" ] || options=(-DVELTRANE_TESTS=OFF)
        cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" \
            -DCMAKE_BUILD_TYPE=MinSizeRel "${options[@]}" >/dev/null
        cmake --build "$build" -j"$(nproc)" --target Veltrane veltrane-check veltrane-settings >/dev/null
        local version
        version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
        [ -n "$version" ] || { echo "release: no project version in $build/CMakeCache.txt" >&2; exit 1; }

        local stage
        stage=$(mktemp -d)
        trap 'rm -rf "$stage"' EXIT
        # The zip's order is the order of this list.
        cp "$build/Veltrane.asi" "$build/release/Veltrane.ini" "$build/tools/veltrane-check.exe" \
            "$build/tools/veltrane-settings.exe" "$build/release/README.txt" "$stage/"
        local files=(Veltrane.asi Veltrane.ini veltrane-check.exe veltrane-settings.exe README.txt)
        chmod 644 "${files[@]/#/$stage/}"
        touch -d "@$epoch" "${files[@]/#/$stage/}"

        local zip="Veltrane-$version.zip"
        rm -f "$out"/Veltrane-*.zip "$out/SHA256SUMS"
        # -X: no uid, gid or extra time fields; -D: no folder entries.
        (cd "$stage" && zip -q -X -D "$out/$zip" "${files[@]}")
        {
            (cd "$out" && sha256sum "$zip")
            (cd "$stage" && sha256sum "${files[@]}")
        } >"$out/SHA256SUMS"
        echo "$out/$zip"
    )
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    root=$(cd "$(dirname "$0")/.." && pwd)
    veltrane_release "$root" "$root/build/release" "$root/dist"
    cat "$root/dist/SHA256SUMS"
fi
