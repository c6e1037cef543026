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
# library), else the newest that apt offers; when apt cannot fetch that
# source (a mirror may lack a security update's source), the newest one it
# can fetch. zlib is not built: Debian's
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

# The source versions to try, best first: the one the i386 -dev package was
# built from, then every source version apt knows, newest first (a mirror
# may lack the newest source of a security update).
source_versions() {  # source package, -dev package
  local installed known
  installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Version}' "$2:i386" 2>/dev/null | sed -n 's/^ii  *//p')
  known=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V -r -u)
  { [ -z "$installed" ] || echo "$installed"; echo "$known"; } | awk 'NF && !seen[$0]++'
}

# Fetches and unpacks a source package into a folder: the first version of
# source_versions that apt can fetch; prints that version.
fetch_source() {  # source package, -dev package, folder, log
  local version
  for version in $(source_versions "$1" "$2"); do
    if (cd "$3" && apt-get source -qq "$1=$version" >>"$4" 2>&1); then
      echo "$version"
      return 0
    fi
  done
  return 1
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

# libtiff with the codecs the plug-in reads and writes: its own (none, LZW,
# PackBits, CCITT, and the rest it has built in), Deflate over the mingw-w64
# zlib, JPEG and old JPEG over the libjpeg-turbo built here; no other
# library, no tools, tests or documentation.
recipe_libtiff() {
  local jpeg=$jpeg_prefix
  [ -e "$jpeg/lib/libjpeg.a" ] || fail "libtiff needs the libjpeg-turbo build first"
  cmake_cross "$1" "$2" "$3" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
    -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Dlibdeflate=OFF -Djpeg=ON -Dold-jpeg=ON -Djpeg12=OFF -Djbig=OFF \
    -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dpixarlog=ON -Dwin32-io=ON -Dsphinx=OFF \
    -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include" \
    -DJPEG_LIBRARY="$jpeg/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$jpeg/include" \
    -DCMAKE_DISABLE_FIND_PACKAGE_Deflate=ON -DCMAKE_DISABLE_FIND_PACKAGE_JBIG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_LERC=ON -DCMAKE_DISABLE_FIND_PACKAGE_LibLZMA=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_ZSTD=ON -DCMAKE_DISABLE_FIND_PACKAGE_WebP=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON
  [ -e "$3/lib/libtiff.a" ] && [ -e "$3/include/tiffio.h" ]
}

# giflib's library part (its Makefile builds shared objects and tools as
# well): the library sources compiled and archived.
recipe_giflib() {
  local file
  mkdir -p "$2" "$3/lib" "$3/include"
  for file in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    "$cc" -std=gnu99 -O2 -msse2 -mfpmath=sse -Wall -c "$1/$file.c" -o "$2/$file.o"
  done
  i686-w64-mingw32-ar rcs "$3/lib/libgif.a" "$2"/*.o
  cp "$1/gif_lib.h" "$3/include/"
  [ -e "$3/lib/libgif.a" ]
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

# The cache folder of a source version built with a key.
prefix_of() {  # source package, version, key
  echo "$cache/$1-${2//:/_}-$(compiler_tag)-$3"
}

# The first version of source_versions already built into the cache, if any.
cached_prefix() {  # source package, -dev package, key
  local candidate
  for candidate in $(source_versions "$1" "$2"); do
    if [ -e "$(prefix_of "$1" "$candidate" "$3")/.complete" ]; then
      prefix_of "$1" "$candidate" "$3"
      return 0
    fi
  done
  return 1
}

# Builds one source package into the cache unless it is there; prints
# NAME=PREFIX. The versions of source_versions are tried in order: the first
# one in the cache is taken, else the first one apt can fetch is built. A
# recipe that builds on other libraries of the cache names their prefixes in
# `recipe_inputs`, which then become part of the key.
recipe_inputs=
ensure() {  # output name, source package, -dev package of the Linux build, recipe
  local name=$1 package=$2 dev=$3 recipe=$4 version key prefix work started
  [ -n "$(source_versions "$package" "$dev")" ] ||
    fail "no source package $package: apt has no deb-src entry; run scripts/setup.sh"
  # The recipe's own text is part of the key, so a changed recipe rebuilds.
  key=$( {
    declare -f cmake_cross "$recipe"
    cat "$toolchain"
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev nasm 2>/dev/null || true
    [ -z "$recipe_inputs" ] || echo "$recipe_inputs"
  } | sha256sum | cut -c1-12)
  if ! prefix=$(cached_prefix "$package" "$dev" "$key"); then
    mkdir -p "$cache"
    exec 9>"$cache/.lock"
    flock 9  # one builder at a time; a waiting one then finds the result
    if ! prefix=$(cached_prefix "$package" "$dev" "$key"); then
      started=$(date +%s)
      work=$(mktemp -d "$cache/.work.XXXXXX")
      # shellcheck disable=SC2064
      trap "rm -rf '$work'" EXIT
      version=$(fetch_source "$package" "$dev" "$work" "$work/source.log") ||
        { cat "$work/source.log" >&2; fail "apt-get source $package failed for every version; run scripts/setup.sh"; }
      prefix=$(prefix_of "$package" "$version" "$key")
      say "building $package $version for Windows into $prefix"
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

jpeg_line=$(ensure jpeg libjpeg-turbo libjpeg62-turbo-dev recipe_libjpeg_turbo)
echo "$jpeg_line"
ensure spng libspng libspng-dev recipe_libspng
# libtiff builds on the libjpeg-turbo above: its prefix is part of the key.
jpeg_prefix=${jpeg_line#jpeg=}
recipe_inputs=$jpeg_prefix
ensure tiff tiff libtiff-dev recipe_libtiff
recipe_inputs=
ensure gif giflib libgif-dev recipe_giflib
echo "zlib=$mingw_root"
if [ "$with_benchmark" = 1 ]; then
  ensure benchmark benchmark libbenchmark-dev recipe_benchmark
fi
