#!/usr/bin/env bash
# Installs what the builds need when it is missing (Debian 12; asks sudo when
# not run as root).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
need=0
for tool in cmake ninja i686-w64-mingw32-g++-posix wine clang; do
  command -v "$tool" >/dev/null 2>&1 || need=1
done
[ -e /usr/src/googletest/CMakeLists.txt ] || need=1
[ -e /usr/lib/i386-linux-gnu/libbenchmark.so ] || need=1
[ -e /usr/lib/gcc/x86_64-linux-gnu/12/32/libasan.so ] || need=1
if [ "$need" = 1 ] || [ "${TVX_FORCE_INSTALL:-0}" = 1 ]; then
  if [ "$(id -u)" = 0 ]; then bash "$here/.ci/install"; else sudo bash "$here/.ci/install"; fi
fi
