#!/usr/bin/env bash
# The main job: builds tvx_core.dll and the tvx command for Windows and runs
# the command under Wine on the bundled sample images: what they hold, then
# one read, a chain of edits and a write, and what the written file holds. The build folder holds
# only the library and the command, so the registry shows the library's own
# formats (the test suite's plug-ins live in the test build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
# shellcheck source=wine-env.sh
. scripts/wine-env.sh
build=build/demo-win32
cmake --preset win32 -B "$build" -DTVX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tvx >/dev/null
tvx() { wine "$build/bin/tvx.exe" "$@"; }
tvx demo
echo
tvx formats
echo
tvx info samples/*.bmp
echo
out=$build/out
mkdir -p "$out"
rm -f "$out/edited.bmp"
tvx convert samples/rgb24.bmp "$out/edited.bmp" --rotate 90 --flip h --crop 4,4,40,30 --bpp 8 --dither
tvx info "$out/edited.bmp"
