#!/usr/bin/env bash
# The whole test suite: the native build (AddressSanitizer, UBSan, leak
# checks), the Windows DLL under Wine, the benchmarks' build, and a bounded,
# reproducible run of every fuzz target.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
jobs=$(nproc)
passed=0
failed=0

run_suite() {  # title, then the command
  local suite_title=$1 suite_start=$SECONDS
  shift
  echo "==== $suite_title"
  if "$@"; then
    passed=$((passed + 1))
    echo "==== $suite_title: passed in $((SECONDS - suite_start)) s"
  else
    failed=$((failed + 1))
    echo "==== $suite_title FAILED after $((SECONDS - suite_start)) s"
  fi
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
  local dll imports name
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

benchmarks() {
  cmake --preset bench -DTVX_WERROR=ON >/dev/null
  cmake --build --preset bench -j "$jobs"
  # One quick pass proves the benchmarks run; measuring is done by hand.
  build/bench/bin/tvx_bench --benchmark_min_time=0.01 --benchmark_filter="${TVX_BENCH_FILTER:-Memcpy}" >/dev/null
  # The display benchmarks of the Windows build, under Wine.
  bash scripts/bench-windows.sh --benchmark_min_time=0.01 --benchmark_filter=Draw >/dev/null
}

# One target's bounded run: every regression on its own, then the fixed
# number of inputs from the fixed seed, starting from the regressions and
# seeds of the tree in a fixed order, one process, no corpus kept. Nothing in
# it depends on time or on where things land in memory: comparison operands,
# which include addresses, do not steer the mutations (-use_cmp=0), the
# targets are built without coverage that follows addresses (fuzz/CMakeLists),
# and the address layout is fixed where the system allows it. So the same
# tree gives the same figures on every run.
fuzz_fixed_run() {  # target, work folder
  local name=$1 work=$2 bin=$fuzz_bin/$1
  local -a fixed_layout=()
  setarch "$(uname -m)" -R true 2>/dev/null && fixed_layout=(setarch "$(uname -m)" -R)
  local -a regressions seed_dirs inputs args
  mkdir -p "$work"
  mapfile -t regressions < <(fuzz_files "fuzz/regressions/$name")
  mapfile -t seed_dirs < <(fuzz_seed_dirs "$name")
  mapfile -t inputs < <(fuzz_files "fuzz/regressions/$name" "${seed_dirs[@]}")
  echo "${#regressions[@]}" >"$work/regressions"
  args=(-rss_limit_mb=2048 -timeout=120 -artifact_prefix="$work/")
  if [ "${#regressions[@]}" -gt 0 ]; then
    "${fixed_layout[@]}" "$bin" "${args[@]}" "${regressions[@]}" || return 1
  fi
  local input
  for input in "${inputs[@]}"; do
    case $input in *,*) echo "input file names may hold no comma: $input"; return 1 ;; esac
  done
  (IFS=,; echo "${inputs[*]}") >"$work/inputs"
  args+=(-seed="$fuzz_seed" -runs="$(fuzz_setting "$name" runs "$fuzz_default_runs")" -use_cmp=0 -reload=0
         -print_final_stats=1)
  [ "${#inputs[@]}" -gt 0 ] && args+=(-seed_inputs=@"$work/inputs")
  local dict
  dict=$(fuzz_dict "$name")
  [ -n "$dict" ] && args+=(-dict="$dict")
  "${fixed_layout[@]}" "$bin" "${args[@]}"
}

# The figures of a finished run: inputs executed, coverage, features, corpus.
fuzz_figures() {  # target, work folder, log
  local units done_line
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$3")
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$3" | tail -n 1)
  printf '%-24s %s regressions, %s units, cov %s, ft %s, corpus %s\n' "$1" "$(cat "$2/regressions")" "$units" \
    "$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")" "$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")" \
    "$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$done_line")"
}

fuzzing() {
  # shellcheck source=fuzz-env.sh
  . scripts/fuzz-env.sh
  fuzz_build
  local work name failed=0
  local -a names
  mapfile -t names < <(fuzz_targets)
  work=$(mktemp -d)
  # Targets run side by side, one process each, as many as there are cores.
  for name in "${names[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    (if fuzz_fixed_run "$name" "$work/$name" >"$work/$name.log" 2>&1; then echo 0; else echo 1; fi >"$work/$name.rc") &
  done
  wait
  for name in "${names[@]}"; do
    if [ "$(cat "$work/$name.rc")" = 0 ]; then
      fuzz_figures "$name" "$work/$name" "$work/$name.log"
      continue
    fi
    failed=1
    echo "$name FAILED:"
    tail -n 60 "$work/$name.log"
    local findings=build/fuzz/findings/$name
    mkdir -p "$findings"
    find "$work/$name" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) \
      -exec cp {} "$findings/" \;
    echo "the failing input is kept in $findings/; once mended, add it to fuzz/regressions/$name/"
  done
  rm -rf "$work"
  return "$failed"
}

# Every suite, or those named: native windows benchmarks fuzz.
suites=("$@")
[ "${#suites[@]}" -gt 0 ] || suites=(native windows benchmarks fuzz)
for suite in "${suites[@]}"; do
  case $suite in
    native) run_suite "native build and tests" native ;;
    windows) run_suite "windows build and tests under wine" windows ;;
    benchmarks) run_suite "benchmarks build" benchmarks ;;
    fuzz) run_suite "fuzz targets" fuzzing ;;
    *) echo "unknown suite $suite (native, windows, benchmarks, fuzz)"; exit 2 ;;
  esac
done
echo "suites: $passed passed, $failed failed"
[ "$failed" = 0 ]
