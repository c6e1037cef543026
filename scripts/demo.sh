#!/usr/bin/env bash
# The main job: builds tvx_core.dll, its PNG and JPEG plug-ins and the tvx
# command for Windows and runs the command under Wine on the bundled sample
# images: what they hold, then one read, a chain of edits and a write, a PNG
# picture to JPEG and back to BMP, and what the written files hold. The
# build folder holds the library, the format plug-ins and the command, so
# the registry shows the formats a user gets (the test suite's plug-ins live
# in the test build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
# shellcheck source=wine-env.sh
. scripts/wine-env.sh
build=build/demo-win32
cmake --preset win32 -B "$build" -DTVX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tvx fmt_png fmt_jpeg >/dev/null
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
echo
# A PNG picture to JPEG (quality 90, progressive) and back to BMP through
# the format plug-ins beside the library.
rm -f "$out/photo.jpg" "$out/photo.bmp"
tvx convert samples/photo.png "$out/photo.jpg" --level 90 --interlace 1
tvx convert "$out/photo.jpg" "$out/photo.bmp"
tvx info samples/photo.png "$out/photo.jpg" "$out/photo.bmp"
