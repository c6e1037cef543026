#!/usr/bin/env bash
# The whole test suite: the native build (AddressSanitizer, UBSan, leak
# checks), the Windows DLL under Wine, the release archives, the benchmarks'
# build, and a bounded run of every fuzz target.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
jobs=$(nproc)
fuzz_seconds=${TVX_FUZZ_SECONDS:-60}
passed=0
failed=0

run_suite() {  # name, then the command
  local name=$1
  shift
  echo "==== $name"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "==== $name FAILED"; fi
}

native() {
  cmake --preset linux -DTVX_WERROR=ON >/dev/null
  cmake --build --preset linux -j "$jobs"
  ctest --preset linux -j "$jobs"
}

windows() {
  # shellcheck source=wine-env.sh
  . scripts/wine-env.sh
  cmake --preset win32 -DTVX_WERROR=ON >/dev/null
  cmake --build --preset win32 -j "$jobs"
  # The library and every plug-in beside it import only system DLLs: the
  # runtime and the plug-ins' libraries are linked in.
  local dll imports
  for dll in build/win32/bin/*.dll; do
    imports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
    echo "$(basename "$dll") imports: $imports"
    for name in $imports; do
      case "${name,,}" in
        kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll|advapi32.dll) ;;
        *) echo "unexpected import $name in $dll"; return 1 ;;
      esac
    done
  done
  ctest --preset win32 -j "$jobs"
}

packaging() {
  # Both release archives, built twice in different folders (the same tree
  # must give the same bytes), then each checked as a user meets it
  # (tests/package/check_release.sh).
  local started again archive name
  started=$(date +%s)
  again=$(mktemp -d)
  bash scripts/package.sh >/dev/null
  bash scripts/package.sh --build-root "$again/build" --out "$again/dist" >/dev/null
  for archive in "$again"/dist/*; do
    name=$(basename "$archive")
    if ! cmp -s "$archive" "dist/$name"; then
      echo "$name differs between two builds of the same tree"
      rm -rf "$again"
      return 1
    fi
    echo "$name: the same bytes from two builds"
  done
  for archive in dist/tvx-*-win32.zip dist/tvx-*-linux-i386.tar.gz; do
    if ! bash tests/package/check_release.sh "$archive" build "$again/build"; then
      rm -rf "$again"
      return 1
    fi
  done
  rm -rf "$again"
  echo "packaging took $(($(date +%s) - started))s"
}

benchmarks() {
  cmake --preset bench -DTVX_WERROR=ON >/dev/null
  cmake --build --preset bench -j "$jobs"
  # One quick pass proves the benchmarks run; measuring is done by hand.
  build/bench/bin/tvx_bench --benchmark_min_time=0.01 --benchmark_filter="${TVX_BENCH_FILTER:-Memcpy}" >/dev/null
}

fuzzing() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  local target name corpus seeds
  for target in build/fuzz/bin/*_fuzz; do
    name=$(basename "$target")
    corpus=$(mktemp -d)
    seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds+=("fuzz/seeds/$name")
    [ -d "fuzz/seeds/${name%%_*}" ] && seeds+=("fuzz/seeds/${name%%_*}")
    if [[ $name == bmp_* ]] && [ -d ../shared/bmpsuite ]; then
      for d in g q b x; do [ -d "../shared/bmpsuite/$d" ] && seeds+=("../shared/bmpsuite/$d"); done
    fi
    echo "fuzzing $name for ${fuzz_seconds}s"
    if ! "$target" "$corpus" "${seeds[@]}" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -artifact_prefix="$corpus/" \
        -print_final_stats=1 >"$corpus.log" 2>&1; then
      tail -n 60 "$corpus.log"
      rm -rf "$corpus" "$corpus.log"
      return 1
    fi
    grep -E '^stat::number_of_executed_units' "$corpus.log" || true
    rm -rf "$corpus" "$corpus.log"
  done
}

run_suite "native build and tests" native
run_suite "windows build and tests under wine" windows
run_suite "release archives" packaging
run_suite "benchmarks build" benchmarks
run_suite "fuzz targets" fuzzing
echo "suites: $passed passed, $failed failed"
[ "$failed" = 0 ]
