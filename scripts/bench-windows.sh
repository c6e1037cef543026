#!/usr/bin/env bash
# The benchmarks of the Windows build (the display functions against the
# system's own drawing), built with the bench-win32 preset and run under
# Wine; the arguments go to the benchmark program, for instance
#
#   bash scripts/bench-windows.sh --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
# shellcheck source=wine-env.sh
. scripts/wine-env.sh
cmake --preset bench-win32 -DTVX_WERROR=ON >/dev/null
cmake --build --preset bench-win32 -j "$(nproc)" >/dev/null
cd build/bench-win32/bin
wine tvx_bench.exe "$@"
