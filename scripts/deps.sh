#!/usr/bin/env bash
# The static libraries that the Windows format plug-ins link, cross-compiled
# for i686 mingw-w64 (posix) from Debian's own source packages, once per
# source version, compiler and recipe, into a cache outside the checkout:
#
#   ${XDG_CACHE_HOME:-$HOME/.cache}/tvx/deps/<package>-<version>-<compiler>-<recipe>/
#
# Later runs, other build folders and fresh clones on the same machine reuse
# what is there. The source versions are those of the Linux build's i386
# -dev packages when they are installed (both builds then use the same
# library), else the newest that apt offers. zlib is not built: Debian's
# libz-mingw-w64-dev ships it. Nothing comes from anywhere but apt.
#
# Usage: scripts/deps.sh [--quiet] [--benchmark]
# Prints one line per library, NAME=PREFIX (PREFIX holds include/ and lib/);
# progress and build logs go to standard error. --benchmark adds Google
# Benchmark, which the Windows build of the benchmarks links.
set -euo pipefail

quiet=0
with_benchmark=0
for option in "$@"; do
  case "$option" in
    --quiet) quiet=1 ;;
    --benchmark) with_benchmark=1 ;;
    *) echo "deps: unknown option $option" >&2; exit 2 ;;
  esac
done
say() { [ "$quiet" = 1 ] || echo "deps: $*" >&2; }
fail() { echo "deps: $*" >&2; exit 1; }

here=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tvx/deps
toolchain=$here/cmake/toolchain-mingw-i686.cmake
cc=i686-w64-mingw32-gcc-posix
mingw_root=/usr/i686-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)

command -v "$cc" >/dev/null || fail "$cc is missing; run scripts/setup.sh"
command -v cmake >/dev/null || fail "cmake is missing; run scripts/setup.sh"
command -v ninja >/dev/null || fail "ninja is missing; run scripts/setup.sh"
[ -e "$mingw_root/lib/libz.a" ] || fail "libz-mingw-w64-dev is missing; run scripts/setup.sh"

# The compiler part of every key: the compiler's version and the mingw-w64
# runtime and headers it links against.
compiler_tag() {
  local runtime
  runtime=$(dpkg-query -W -f='${Version}' mingw-w64-i686-dev 2>/dev/null || echo unknown)
  printf 'gcc%s-mingw%s' "$("$cc" -dumpfullversion)" "$runtime"
}

# The source version to build: the one the i386 -dev package was built from,
# else the newest source apt knows.
source_version() {  # source package, -dev package
  local version
  version=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Version}' "$2:i386" 2>/dev/null | sed -n 's/^ii  *//p')
  if [ -z "$version" ]; then
    version=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  fi
  [ -n "$version" ] || fail "no source package $1: apt has no deb-src entry; run scripts/setup.sh"
  echo "$version"
}

# Cross-compiler settings shared by the recipes: the project's toolchain
# file, release optimisation, SSE2 as everywhere in the project.
cmake_cross() {  # source folder, build folder, prefix, then options
  local source=$1 build=$2 prefix=$3
  shift 3
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS=-msse2 -mfpmath=sse" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

# libjpeg-turbo with its SIMD code (nasm), the libjpeg API only.
recipe_libjpeg_turbo() {  # source folder, build folder, prefix
  command -v nasm >/dev/null || fail "nasm is missing; run scripts/setup.sh"
  cmake_cross "$1" "$2" "$3" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
    -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  [ -e "$3/lib/libjpeg.a" ] && [ -e "$3/include/jpeglib.h" ]
}

# libspng over the mingw-w64 zlib, with its SSE2 filter code. Its CMake file
# cannot configure a static library alone, so the shared one is built too
# and left unused.
recipe_libspng() {
  cmake_cross "$1" "$2" "$3" -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF -DENABLE_OPT=ON \
    -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include"
  [ -e "$3/lib/libspng_static.a" ] && [ -e "$3/include/spng.h" ]
}

# Google Benchmark as a static library. The version comes from the source
# folder's name (the source has no git history to read it from), and the
# feature checks that would run test programs are answered for mingw-w64.
recipe_benchmark() {
  local version
  version=$(basename "$1" | sed 's/^benchmark-//')
  cmake_cross "$1" "$2" "$3" -DGIT_VERSION="$version" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF \
    -DBENCHMARK_ENABLE_INSTALL=ON -DHAVE_STD_REGEX=1 -DHAVE_GNU_POSIX_REGEX=0 -DHAVE_POSIX_REGEX=0 \
    -DHAVE_STEADY_CLOCK=1
  [ -e "$3/lib/libbenchmark.a" ] && [ -e "$3/include/benchmark/benchmark.h" ]
}

# Builds one source package into the cache unless it is there; prints NAME=PREFIX.
ensure() {  # output name, source package, -dev package of the Linux build, recipe
  local name=$1 package=$2 dev=$3 recipe=$4 version key prefix work started
  version=$(source_version "$package" "$dev")
  # The recipe's own text is part of the key, so a changed recipe rebuilds.
  key=$( {
    declare -f cmake_cross "$recipe"
    cat "$toolchain"
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev nasm 2>/dev/null || true
  } | sha256sum | cut -c1-12)
  prefix=$cache/$package-${version//:/_}-$(compiler_tag)-$key
  if [ ! -e "$prefix/.complete" ]; then
    mkdir -p "$cache"
    exec 9>"$cache/.lock"
    flock 9  # one builder at a time; a waiting one then finds the result
    if [ ! -e "$prefix/.complete" ]; then
      say "building $package $version for Windows into $prefix"
      started=$(date +%s)
      work=$(mktemp -d "$cache/.work.XXXXXX")
      # shellcheck disable=SC2064
      trap "rm -rf '$work'" EXIT
      (cd "$work" && apt-get source -qq "$package=$version" >"$work/source.log" 2>&1) ||
        { cat "$work/source.log" >&2; fail "apt-get source $package=$version failed; run scripts/setup.sh"; }
      local tree
      tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      [ -n "$tree" ] || fail "apt-get source $package unpacked nothing"
      rm -rf "$prefix"
      if ! "$recipe" "$tree" "$work/build" "$work/prefix" >"$work/build.log" 2>&1; then
        tail -n 40 "$work/build.log" >&2
        fail "building $package failed (log above)"
      fi
      printf '%s %s\ncompiler %s\n' "$package" "$version" "$(compiler_tag)" >"$work/prefix/.complete"
      mv "$work/prefix" "$prefix"
      rm -rf "$work"
      trap - EXIT
      say "$package built in $(( $(date +%s) - started ))s"
    fi
    flock -u 9
  fi
  echo "$name=$prefix"
}

ensure jpeg libjpeg-turbo libjpeg62-turbo-dev recipe_libjpeg_turbo
ensure spng libspng libspng-dev recipe_libspng
echo "zlib=$mingw_root"
if [ "$with_benchmark" = 1 ]; then
  ensure benchmark benchmark libbenchmark-dev recipe_benchmark
fi
