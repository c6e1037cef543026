#!/usr/bin/env bash
# Builds a release of tvx and packs it:
#
#   dist/tvx-<version>-win32.zip          bin/: tvx_core.dll, its format plug-ins and tvx.exe;
#                                         include/; lib/: tvx_core.lib (Visual C++),
#                                         libtvx_core.dll.a (mingw-w64) and the CMake package
#                                         lib/cmake/tvx; README.md, LICENSE, THIRD-PARTY-NOTICES
#   dist/tvx-<version>-linux-i386.tar.gz  the same for the native build: bin/tvx, lib/ with
#                                         tvx_core.so and its plug-ins, lib/pkgconfig/tvx.pc
#
# Each archive comes from a build of its own (presets package-win32 and
# package-linux: optimised, no tests, TVX_RELEASE) and is reproducible: the
# same tree gives the same bytes wherever it is built (no build paths, link
# times or symbols in the binaries; entries in name order with one time,
# $SOURCE_DATE_EPOCH, else the time of the last commit). Every plug-in the
# build makes beside the library goes in.
#
# usage: scripts/package.sh [--platform win32|linux] [--build-root DIR] [--out DIR]
#   --platform    one archive only (default: both)
#   --build-root  folder of the builds, build/package-<platform> (default: build)
#   --out         folder of the archives (default: dist)
# Prints the path of each archive it wrote.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

platforms=(win32 linux)
build_root=build
out=dist
while [ $# -gt 0 ]; do
  case "$1" in
    --platform) platforms=("$2"); shift 2 ;;
    --build-root) build_root=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: scripts/package.sh [--platform win32|linux] [--build-root DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
for platform in "${platforms[@]}"; do
  case "$platform" in win32|linux) ;; *) echo "package: no platform $platform (win32 or linux)" >&2; exit 2 ;; esac
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH
export LC_ALL=C TZ=UTC
mkdir -p "$out" "$build_root"
out=$(cd "$out" && pwd)
build_root=$(cd "$build_root" && pwd)

for platform in "${platforms[@]}"; do
  build=$build_root/package-$platform
  if [ "$platform" = win32 ]; then
    # shellcheck source=wine-env.sh
    . scripts/wine-env.sh
    suffix=win32
    extension=zip
  else
    suffix=linux-i386
    extension=tar.gz
  fi
  log=$build_root/package-$platform.log
  if ! { cmake --preset "package-$platform" -B "$build" && cmake --build "$build" -j "$(nproc)"; } >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "package: the $platform build failed (log: $log)" >&2
    exit 1
  fi
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  name=tvx-$version-$suffix
  stage=$build/stage
  rm -rf "$stage"
  cmake --install "$build" --prefix "$stage/$name" >>"$log"
  python3 scripts/make_archive.py "$stage/$name" "$name" "$out/$name.$extension" --mtime "$SOURCE_DATE_EPOCH"
  echo "$out/$name.$extension"
done
