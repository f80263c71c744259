#!/usr/bin/env bash
# Builds everything and shows what the module will read from dist/Veltrane.ini.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

veltrane_setup
veltrane_build "$root" >/dev/null
"$root/build/native/tools/veltrane-check" "$root/dist/Veltrane.ini"
