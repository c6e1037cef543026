# Sourced by test.sh and fuzz.sh: the fuzz targets and where their inputs and
# settings live. Run from the source folder.
#
#   fuzz/<target>.cpp               the target; its head may set
#                                     // fuzz-runs: N      inputs run by the test command
#                                     // fuzz-replay: ...  how the ABI tests replay its findings
#   fuzz/seeds/<target>/            seeds of that target, and fuzz/seeds/<prefix>/
#                                   shared by the targets named <prefix>_...
#   fuzz/regressions/<target>/      every input that ever failed
#   fuzz/dicts/<target>.dict        libFuzzer dictionary

fuzz_bin=build/fuzz/bin
# Inputs a target without a fuzz-runs line runs in the test command.
fuzz_default_runs=50000
# The test command's fixed random seed.
fuzz_seed=1

fuzz_build() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)"
}

# The built targets, or those named (with or without the _fuzz ending).
fuzz_targets() {
  local name
  if [ $# -eq 0 ]; then
    for name in "$fuzz_bin"/*_fuzz; do [ -x "$name" ] && basename "$name"; done | LC_ALL=C sort
    return 0
  fi
  for name in "$@"; do
    name=${name%_fuzz}_fuzz
    if [ ! -x "$fuzz_bin/$name" ]; then echo "no fuzz target $name" >&2; return 1; fi
    echo "$name"
  done
}

# A "// fuzz-<key>: value" setting of the target, else the default given.
fuzz_setting() {  # target key default
  local value=
  [ -f "fuzz/$1.cpp" ] && value=$(sed -n "s|^// fuzz-$2: *\\(.*[^ ]\\) *\$|\\1|p" "fuzz/$1.cpp" | head -n 1)
  echo "${value:-$3}"
}

fuzz_seed_dirs() {  # target
  local dir
  for dir in "fuzz/seeds/$1" "fuzz/seeds/${1%%_*}"; do [ -d "$dir" ] && echo "$dir"; done
  return 0
}

fuzz_dict() {  # target
  [ -f "fuzz/dicts/$1.dict" ] && echo "fuzz/dicts/$1.dict"
  return 0
}

# Files of the folders, one a line, in byte order of their paths.
fuzz_files() {
  local dir
  for dir in "$@"; do [ -d "$dir" ] && find "$dir" -type f ! -name '.*'; done | LC_ALL=C sort
}
