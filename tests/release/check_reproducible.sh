#!/usr/bin/env bash
# Builds the release of ROOT (default: this checkout) as its own scripts do,
# then once more from a copy of the sources in another folder, later, under
# another umask, locale and time zone, and checks that the zip, SHA256SUMS and
# every file in the zip come out byte for byte the same. Then checks what the
# zip holds against what was built, and that one version names everything.
#   tests/release/check_reproducible.sh [ROOT]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
# shellcheck source=scripts/release.sh
. "$root/scripts/release.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The first build: the checkout's own Windows tree, usually built already.
veltrane_release "$root" "$root/build/windows" "$root/dist" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/windows/CMakeCache.txt")
zip="Veltrane-$version.zip"
[ -f "$root/dist/$zip" ] || fail "no dist/$zip"

# The second: the sources as they stand (committed or not), at a path of
# their own, without .git, so the commit's date comes in as SOURCE_DATE_EPOCH.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/elsewhere/Veltrane source"
mkdir -p "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xmf - -C "$copy"
epoch=$(git -C "$root" log -1 --format=%ct)

# PE time stamps count seconds and zip times two seconds: start the second
# build at least two seconds after the first one's module was linked.
built=$(stat -c %Y "$root/build/windows/Veltrane.asi")
while [ "$(date +%s)" -lt $((built + 2)) ]; do sleep 1; done

started=$(date +%s)
(
    umask 077
    # shellcheck disable=SC2031 # the other settings are for this build only
    export SOURCE_DATE_EPOCH=$epoch LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=KIT-14
    veltrane_release "$copy" "$copy/build/windows" "$copy/dist" >/dev/null
)
echo "Second build, in $copy: $(($(date +%s) - started)) s"

# Byte for byte the same.
if ! cmp -s "$root/dist/SHA256SUMS" "$copy/dist/SHA256SUMS"; then
    diff "$root/dist/SHA256SUMS" "$copy/dist/SHA256SUMS" >&2 || true
    fail "the two builds differ (above: the first build, then the second)"
fi
cmp "$root/dist/$zip" "$copy/dist/$zip" || fail "the two zips differ"
for built_file in Veltrane.asi tools/veltrane-check.exe tools/veltrane-settings.exe; do
    cmp "$root/build/windows/$built_file" "$copy/build/windows/$built_file" ||
        fail "$built_file differs between the two builds"
done

# Exactly the five files, in this order, each the one built.
entries=$(unzip -Z1 "$root/dist/$zip" | tr '\n' ' ')
[ "$entries" = "Veltrane.asi Veltrane.ini veltrane-check.exe veltrane-settings.exe README.txt " ] ||
    fail "the zip holds: $entries"
unzip -q "$root/dist/$zip" -d "$work/unpacked"
cmp "$work/unpacked/Veltrane.asi" "$root/build/windows/Veltrane.asi" || fail "Veltrane.asi in the zip is not the one built"
cmp "$work/unpacked/veltrane-check.exe" "$root/build/windows/tools/veltrane-check.exe" ||
    fail "veltrane-check.exe in the zip is not the one built"
cmp "$work/unpacked/veltrane-settings.exe" "$root/build/windows/tools/veltrane-settings.exe" ||
    fail "veltrane-settings.exe in the zip is not the one built"
cmp "$work/unpacked/README.txt" "$root/build/windows/release/README.txt" || fail "README.txt in the zip is not the one built"
tr -d '\r' <"$work/unpacked/Veltrane.ini" | cmp - "$root/dist/Veltrane.ini" ||
    fail "Veltrane.ini in the zip is not the sample dist/Veltrane.ini"
for text in Veltrane.ini README.txt; do
    lines=$(wc -l <"$work/unpacked/$text")
    crlf=$(grep -c $'\r$' "$work/unpacked/$text" || true)
    if [ "$lines" = 0 ] || [ "$lines" != "$crlf" ]; then fail "$text: $crlf of $lines lines end in CRLF"; fi
done
cp "$root/dist/SHA256SUMS" "$root/dist/$zip" "$work/unpacked/"
(cd "$work/unpacked" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
[ "$(wc -l <"$root/dist/SHA256SUMS")" = 6 ] || fail "SHA256SUMS should list the zip and its five files"

# One version everywhere: the zip's name (above), README.txt's title and the
# programs' version resources (FileVersion and ProductVersion, UTF-16).
[ "$(head -n 1 "$work/unpacked/README.txt" | tr -d '\r')" = "Veltrane $version" ] ||
    fail "README.txt does not start with Veltrane $version"
for program in Veltrane.asi veltrane-check.exe veltrane-settings.exe; do
    [ "$(strings -el "$work/unpacked/$program" | grep -cx "$version")" -ge 2 ] ||
        fail "$program has no version resource for $version"
done

echo "Release reproducible: $zip $(sha256sum "$root/dist/$zip" | cut -d' ' -f1)"
