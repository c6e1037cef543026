#!/usr/bin/env bash
# Installs what the builds need when it is missing (Debian 12; asks sudo when
# not run as root), then cross-builds the Windows plug-ins' libraries into
# the cache once (scripts/deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
need=0
for tool in cmake ninja i686-w64-mingw32-g++-posix wine clang nasm dpkg-source python3 Xvfb xdotool pkg-config \
    lld-link llvm-dlltool; do
  command -v "$tool" >/dev/null 2>&1 || need=1
done
for file in /usr/src/googletest/CMakeLists.txt /usr/lib/i386-linux-gnu/libbenchmark.so \
    /usr/lib/gcc/x86_64-linux-gnu/12/32/libasan.so /usr/i686-w64-mingw32/lib/libz.a \
    /usr/lib/i386-linux-gnu/libspng.so /usr/lib/i386-linux-gnu/libjpeg.so /usr/lib/i386-linux-gnu/libz.so \
    /usr/lib/i386-linux-gnu/libtiff.so /usr/lib/i386-linux-gnu/libgif.so /usr/bin/tiffinfo; do
  [ -e "$file" ] || need=1
done
[ -e /usr/bin/convert ] || need=1  # ImageMagick (another "convert" may come first on the path)
/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1 || need=1  # Debian's Python, where python3-pil installs
# deps.sh fetches source packages: apt needs a deb-src entry.
[ -n "$(apt-cache showsrc libspng 2>/dev/null | head -n 1)" ] || need=1
if [ "$need" = 1 ] || [ "${TVX_FORCE_INSTALL:-0}" = 1 ]; then
  if [ "$(id -u)" = 0 ]; then bash "$here/.ci/install"; else sudo bash "$here/.ci/install"; fi
fi
bash "$here/scripts/deps.sh" >/dev/null
