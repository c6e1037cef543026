#!/usr/bin/env bash
# Checks a release archive of scripts/package.sh as a user meets it. The
# archive is unpacked into an empty folder, and there:
#  - it holds exactly the files a release is made of, with every format
#    plug-in the sources build beside the library;
#  - no file names a folder of the machine that built it;
#  - Windows: the DLLs import only system DLLs (tvx.exe also tvx_core.dll)
#    and export their functions by plain name; every PE file has a version
#    resource of the release. Linux: the shared objects need only the
#    system's and their libraries, by name, and carry the version note;
#  - THIRD-PARTY-NOTICES holds, verbatim, the notice of each library the
#    files link (the plug-ins' libraries by the table below, the compiler's
#    runtime) and no other, each naming the files that link it;
#  - a small host program (tests/package/host) builds against it with
#    find_package(tvx) and with plain compiler flags (pkg-config on Linux)
#    and runs there (under Wine for Windows): it writes and reads back a
#    page in every format that can save; a 64-bit CMake project is turned
#    away by the package's version file;
#  - Windows: a host compiled for the Microsoft ABI (clang-cl) links with
#    lld-link /SAFESEH against tvx_core.lib, as Visual C++ links it, and runs;
#  - the tvx command of the release reports the release's version for the
#    library and every plug-in.
#
# usage: tests/package/check_release.sh ARCHIVE [BUILD_ROOT...]
#   BUILD_ROOT  folders the release was built in, which no file may name
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: tests/package/check_release.sh ARCHIVE [BUILD_ROOT...]" >&2; exit 2; }
archive=$(realpath "$1")
shift
build_roots=("$@")

fail() { echo "release check ($(basename "$archive")): $*" >&2; exit 1; }
say() { echo "release check: $*"; }

case "$(basename "$archive")" in
  tvx-*-win32.zip) platform=win32; top=$(basename "$archive" .zip) ;;
  tvx-*-linux-i386.tar.gz) platform=linux; top=$(basename "$archive" .tar.gz) ;;
  *) fail "not a release archive name" ;;
esac
version=${top#tvx-}
version=${version%-win32}
version=${version%-linux-i386}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
[ "$(ls -A "$work/unpacked")" = "$top" ] || fail "the archive does not hold the one folder $top"
root=$work/unpacked/$top

# The format plug-ins the sources build beside the library: every
# tvx_add_format_plugin call of plugins/*/ that does not keep its module
# elsewhere (OUTPUT_DIRECTORY).
plugins=()
for list in "$here"/plugins/*/CMakeLists.txt; do
  grep -q OUTPUT_DIRECTORY "$list" && continue
  while read -r name; do plugins+=("$name"); done < <(sed -n 's/.*tvx_add_format_plugin(\(fmt_[a-z0-9_]*\).*/\1/p' "$list")
done
[ ${#plugins[@]} -gt 0 ] || fail "no plug-ins found in $here/plugins"
say "plug-ins: ${plugins[*]}"

# 1. The files, exactly.
if [ $platform = win32 ]; then
  expected=(bin/tvx_core.dll bin/tvx.exe lib/tvx_core.lib lib/libtvx_core.dll.a)
  for name in "${plugins[@]}"; do expected+=("bin/$name.dll"); done
else
  expected=(bin/tvx lib/tvx_core.so lib/pkgconfig/tvx.pc)
  for name in "${plugins[@]}"; do expected+=("lib/$name.so"); done
fi
expected+=(LICENSE README.md THIRD-PARTY-NOTICES include/tvx.h include/tvx_plugin.h
           lib/cmake/tvx/tvxConfig.cmake lib/cmake/tvx/tvxConfigVersion.cmake)
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the files differ from a release's (< expected, > found)"
cmp -s "$root/LICENSE" "$here/LICENSE" || fail "LICENSE is not the project's"

# 2. No folder of the build machine in any file: the checkout, the build
# folders and the dependency cache, also as dlltool spells paths in symbol
# names (every other character an underscore).
needles=("$here/" "${XDG_CACHE_HOME:-$HOME/.cache}/tvx")
for folder in "${build_roots[@]}"; do needles+=("$(realpath "$folder")/"); done
for needle in "${needles[@]}"; do needles+=("$(printf '%s' "$needle" | tr -c 'A-Za-z0-9\n' '_')"); done
for needle in "${needles[@]}"; do
  if found=$(cd "$root" && grep -r -l -a -F -- "$needle" .); then
    fail "files that name $needle: $found"
  fi
done

# 3. Imports, exports and version records.
pe_files=()
if [ $platform = win32 ]; then
  for file in "$root"/bin/*.dll "$root"/bin/*.exe; do
    name=$(basename "$file")
    pe_files+=("$name")
    dump=$(i686-w64-mingw32-objdump -p "$file")
    for dll in $(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | sort -u); do
      case "${dll,,}" in
        kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll|advapi32.dll) ;;
        tvx_core.dll) [ "$name" = tvx.exe ] || fail "$name imports $dll" ;;
        *) fail "$name imports $dll, which is no system DLL" ;;
      esac
    done
    exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
    case "$name" in
      tvx_core.dll) want=$(sed -n 's/^\s*\([A-Za-z_][A-Za-z0-9_]*\)@[0-9]*\s*$/\1/p' "$here/src/exports/tvx_core.def" | sort) ;;
      fmt_*.dll) want=$(sed -n 's/^\s*\(fmt_[A-Za-z]*\)@[0-9]*\s*$/\1/p' "$here/plugins/kit/fmt_plugin.def" | sort) ;;
      *) want="" ;;
    esac
    [ "$exports" = "$want" ] || fail "$name exports differ from its definition file: $(diff <(echo "$want") <(echo "$exports") | head -5)"
    rc=$(i686-w64-mingw32-windres -J coff -O rc -i "$file" 2>/dev/null) || fail "$name has no resources"
    commas=${version//./, }
    for line in "FILEVERSION $commas, 0" "PRODUCTVERSION $commas, 0" "VALUE \"FileVersion\", \"$version\"" \
        "VALUE \"ProductVersion\", \"$version\"" "VALUE \"OriginalFilename\", \"$name\"" "VALUE \"ProductName\", \"tvx\""; do
      grep -qF "$line" <<<"$rc" || fail "$name: the version resource lacks '$line'"
    done
    grep -qE 'VALUE "FileDescription", "tvx .+"' <<<"$rc" || fail "$name: no description in the version resource"
    grep -qE 'VALUE "LegalCopyright", "Copyright \(c\) [0-9]{4} .+"' <<<"$rc" || fail "$name: no copyright in the version resource"
  done
  say "import tables, exports and version resources of ${pe_files[*]} checked"
else
  note=$(printf '%s' "$version" | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" 00"
  for file in "$root"/bin/tvx "$root"/lib/*.so; do
    name=$(basename "$file")
    pe_files+=("$name")
    dynamic=$(readelf -d "$file")
    for library in $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic"); do
      case "$library" in
        */*) fail "$name needs $library by its path" ;;
        libc.so.6|libm.so.6|libstdc++.so.6|libgcc_s.so.1|libdl.so.2|libpthread.so.0) ;;
        tvx_core.so) [ "$name" = tvx ] || fail "$name needs $library" ;;
        *) [[ $name == fmt_* ]] || fail "$name needs $library" ;;
      esac
    done
    paths=$(sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p' <<<"$dynamic")
    if [ "$name" = tvx ]; then
      [ "$paths" = '$ORIGIN/../lib' ] || fail "tvx runs with the path '$paths', not \$ORIGIN/../lib"
    else
      [ -z "$paths" ] || fail "$name carries the run path $paths"
    fi
    readelf -n "$file" | grep -A2 -E '^\s+tvx\s' | grep -qF "description data: $note" ||
      fail "$name has no version note of $version"
  done
  [ "$(readelf -d "$root/lib/tvx_core.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = tvx_core.so ] ||
    fail "tvx_core.so does not name itself tvx_core.so"
  say "needed libraries, run paths and version notes of ${pe_files[*]} checked"
fi

# 4. The notices: the plug-ins' libraries (a table of its own here, so that
# a plug-in whose libraries nobody wrote down fails) and the compiler's
# runtime, each with the files that link it.
notices=()
suffix=$([ $platform = win32 ] && echo .dll || echo .so)
add_notice() { notices+=("$1:$2"); }
runtime_files=$(printf '%s\n' "${pe_files[@]}" | sort | paste -sd, -)
add_notice gcc-runtime "$runtime_files"
if [ $platform = win32 ]; then
  add_notice mingw-w64-runtime "$runtime_files"
  add_notice winpthreads "$runtime_files"
fi
for name in "${plugins[@]}"; do
  case "$name" in
    fmt_png) libraries="libspng zlib" ;;
    fmt_jpeg) libraries="libjpeg-turbo" ;;
    # Linux links libtiff's shared object alone; the static one brings its
    # JPEG and Deflate codecs' libraries along.
    fmt_tiff) libraries=$([ $platform = win32 ] && echo "libtiff libjpeg-turbo zlib" || echo "libtiff") ;;
    fmt_gif) libraries="giflib" ;;
    *) fail "$name: which libraries does it link? Add it to the notices table of this check" ;;
  esac
  for library in $libraries; do add_notice "$library" "$name$suffix"; done
done
python3 - "$root/THIRD-PARTY-NOTICES" "$here/notices" "${notices[@]}" <<'EOF' || fail "THIRD-PARTY-NOTICES is wrong"
import sys
text = open(sys.argv[1], encoding="utf-8").read()
folder = sys.argv[2]
wanted = {}
for item in sys.argv[3:]:
    notice, files = item.split(":", 1)
    wanted.setdefault(notice, set()).update(f for f in files.split(",") if f)
rule = "=" * 80
parts = text.split("\n" + rule + "\n")
# parts: the heading, then title/In pairs and bodies by turns
found = {}
for head, body in zip(parts[1::2], parts[2::2]):
    title, where = head.split("\n", 1)
    found[title] = (set(where.removeprefix("In: ").split(", ")), body)
faults = []
titles = set()
for notice, files in sorted(wanted.items()):
    own = open(f"{folder}/{notice}.txt", encoding="utf-8").read()
    title, own_body = own.split("\n", 1)
    titles.add(title)
    if title not in found:
        faults.append(f"no notice '{title}'")
        continue
    where, body = found[title]
    if where != files:
        faults.append(f"'{title}' names {sorted(where)}, expected {sorted(files)}")
    if own_body.strip() not in body:
        faults.append(f"'{title}' does not hold notices/{notice}.txt verbatim")
for title in sorted(set(found) - titles):
    faults.append(f"an unexpected notice '{title}'")
for fault in faults:
    print("  " + fault, file=sys.stderr)
sys.exit(1 if faults else 0)
EOF
names=$(printf '%s\n' "${notices[@]%%:*}" | sort -u)
say "THIRD-PARTY-NOTICES holds the $(wc -l <<<"$names") notices wanted: $(paste -sd' ' - <<<"$names")"

# 5. Hosts built against the release, and run there.
minimum_formats=$((1 + ${#plugins[@]}))
check_host_output() {  # what, output
  local what=$1 output=$2 formats
  formats=$(sed -n 's/^host: \([0-9]*\) formats, \([0-9]*\) written and read back\r\?$/\1 \2/p' <<<"$output")
  [ -n "$formats" ] || fail "$what: the host did not finish: $output"
  read -r count written <<<"$formats"
  [ "$count" -ge "$minimum_formats" ] || fail "$what: $count formats, fewer than the library's and ${#plugins[@]} plug-ins'"
  [ "$written" -ge "$minimum_formats" ] || fail "$what: only $written formats written and read back"
  say "$what: $count formats, each written and read back"
}
host_source=$here/tests/package/host
if [ $platform = win32 ]; then
  # shellcheck source=../../scripts/wine-env.sh
  . "$here/scripts/wine-env.sh"
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw-i686.cmake")
  run() { (cd "$1" && wine "./$2" . 2>&1); }
  executable=host.exe
else
  toolchain=(-DCMAKE_C_FLAGS=-m32)
  run() { (cd "$1" && "./$2" . 2>&1); }
  executable=host
fi

cmake -S "$host_source" -B "$work/cmake-host" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" \
  -DCMAKE_PREFIX_PATH="$root" -DTVX_WANTED_VERSION="$version" >"$work/cmake-host.log" 2>&1 ||
  { cat "$work/cmake-host.log"; fail "find_package(tvx $version EXACT) failed"; }
cmake --build "$work/cmake-host" >>"$work/cmake-host.log" 2>&1 || { cat "$work/cmake-host.log"; fail "the CMake host does not build"; }
output=$(run "$work/cmake-host" $executable) || fail "the CMake host failed: $output"
check_host_output "find_package(tvx) host" "$output"

mkdir "$work/plain"
if [ $platform = win32 ]; then
  i686-w64-mingw32-gcc -std=c99 -Wall -Werror "$host_source/host.c" -I"$root/include" -L"$root/lib" -ltvx_core \
    -o "$work/plain/host.exe"
  cp "$root"/bin/*.dll "$work/plain/"
  output=$(run "$work/plain" host.exe) || fail "the host built with plain flags failed: $output"
  check_host_output "mingw-w64 host (-ltvx_core)" "$output"
else
  export PKG_CONFIG_PATH=$root/lib/pkgconfig
  [ "$(pkg-config --modversion tvx)" = "$version" ] || fail "pkg-config says version $(pkg-config --modversion tvx)"
  # shellcheck disable=SC2046
  gcc -std=c99 -Wall -Werror $(pkg-config --cflags tvx) "$host_source/host.c" $(pkg-config --libs tvx) \
    -Wl,-rpath,"$(pkg-config --variable=libdir tvx)" -o "$work/plain/host"
  output=$(run "$work/plain" host) || fail "the host built with pkg-config failed: $output"
  check_host_output "pkg-config host" "$output"
  # The package is 32-bit: a 64-bit project must not take it.
  if cmake -S "$host_source" -B "$work/cmake-64" -G Ninja -DCMAKE_PREFIX_PATH="$root" \
      -DTVX_WANTED_VERSION="$version" >"$work/cmake-64.log" 2>&1; then
    fail "a 64-bit project accepted the 32-bit package"
  fi
  grep -q "32bit" "$work/cmake-64.log" || { cat "$work/cmake-64.log"; fail "the 64-bit project failed for another reason"; }
  say "a 64-bit CMake project is refused the package"
fi

if [ $platform = win32 ]; then
  mkdir "$work/msvc"
  printf 'LIBRARY kernel32.dll\nEXPORTS\n    ExitProcess@4\n    GetStdHandle@4\n    WriteFile@20\n' >"$work/msvc/kernel32.def"
  llvm-dlltool -m i386 -k -d "$work/msvc/kernel32.def" -l "$work/msvc/kernel32.lib"
  clang --driver-mode=cl --target=i686-pc-windows-msvc /nologo /c /O2 /GS- /Zl /W4 /WX -DTVX_MIN_FORMATS="$minimum_formats" \
    /I"$root/include" /Fo"$work/msvc/msvc_host.obj" -- "$host_source/msvc_host.c"
  lld-link /nologo /machine:x86 /safeseh /subsystem:console /entry:HostMain /nodefaultlib \
    /out:"$work/msvc/msvc_host.exe" "$work/msvc/msvc_host.obj" "$root/lib/tvx_core.lib" "$work/msvc/kernel32.lib" ||
    fail "lld-link cannot link tvx_core.lib in Visual C++ style (/safeseh)"
  cp "$root"/bin/*.dll "$work/msvc/"
  output=$(cd "$work/msvc" && wine ./msvc_host.exe 2>&1) || fail "the MSVC-style host failed (exit $?): $output"
  grep -q "msvc host: ok" <<<"$output" || fail "the MSVC-style host said: $output"
  say "clang-cl host linked by lld-link /safeseh against tvx_core.lib runs"
fi

# 6. The tvx command of the release.
if [ $platform = win32 ]; then
  tvx() { (cd "$root/bin" && wine ./tvx.exe "$@" 2>&1); }
  library=tvx_core.dll
else
  tvx() { "$root/bin/tvx" "$@" 2>&1; }
  library=tvx_core.so
fi
output=$(tvx --version | tr -d '\r')
[ "$(head -n 1 <<<"$output")" = "tvx $version" ] || fail "tvx --version says: $output"
grep -qE "^$library $version \(" <<<"$output" || fail "tvx --version does not give the library's version: $output"
output=$(tvx formats | tr -d '\r')
for name in "$library" "${plugins[@]/%/$suffix}"; do
  grep -qE "^  $name +$version +0x100 +'" <<<"$output" || fail "tvx formats does not show $name at $version: $output"
done
say "tvx --version and tvx formats give $version for $library and ${#plugins[@]} plug-ins"
say "$(basename "$archive") is sound"
