#!/usr/bin/env bash
# A long fuzzing campaign (not part of the test command):
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# runs each target (all by default) for SECONDS (default 600) on every core
# (TVX_FUZZ_JOBS to change), carrying on after a failure. Each target's
# corpus grows in build/fuzz/corpus/<target>/ from one campaign to the next;
# the inputs it fails on are left in build/fuzz/findings/<target>/. The
# starting inputs are the target's regressions and seeds, and the BMP
# conformance corpus (../shared/bmpsuite) for the BMP targets when present.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
# shellcheck source=fuzz-env.sh
. scripts/fuzz-env.sh

seconds=600
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
jobs=${TVX_FUZZ_JOBS:-$(nproc)}
fuzz_build
names=$(fuzz_targets "$@")
mapfile -t targets <<<"$names"

found=()
for name in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$name
  findings=build/fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  inputs=("$corpus")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  mapfile -t -O "${#inputs[@]}" inputs < <(fuzz_seed_dirs "$name")
  if [[ $name == bmp_* ]]; then
    for d in g q b x; do [ -d "../shared/bmpsuite/$d" ] && inputs+=("../shared/bmpsuite/$d"); done
  fi
  args=(-fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -max_total_time="$seconds"
        -rss_limit_mb=2048 -timeout=120 -artifact_prefix="$findings/" -print_final_stats=1)
  dict=$(fuzz_dict "$name")
  [ -n "$dict" ] && args+=(-dict="$dict")
  log=build/fuzz/campaign-$name.log
  echo "fuzzing $name for ${seconds}s on $jobs cores (log: $log)"
  "$fuzz_bin/$name" "${args[@]}" "${inputs[@]}" >"$log" 2>&1 || true
  grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1 || true
  mapfile -t new < <(find "$findings" -maxdepth 1 -type f | LC_ALL=C sort)
  found+=("${new[@]}")
done

if [ "${#found[@]}" -eq 0 ]; then
  echo "no findings"
  exit 0
fi
echo
echo "findings (build/fuzz/campaign-<target>.log holds the reports):"
printf '  %s\n' "${found[@]}"
cat <<EOF

To keep a finding as a regression once its fault is mended:
  1. reproduce it:  build/fuzz/bin/<target> build/fuzz/findings/<target>/<file>
  2. optionally shrink it:
       build/fuzz/bin/<target> -minimize_crash=1 -runs=100000 \\
         -exact_artifact_path=build/fuzz/findings/<target>/small <file>
  3. add it under a name that says what it was:
       mkdir -p fuzz/regressions/<target>
       cp <file> fuzz/regressions/<target>/<what-it-does>
The test command replays every file of fuzz/regressions/<target>/ and starts
its bounded run from them; the ABI tests replay them through the exports as
the target's "// fuzz-replay:" line says.
EOF
exit 1
