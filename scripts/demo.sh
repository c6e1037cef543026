#!/usr/bin/env bash
# The main job: builds the library and the tvx command natively and runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target tvx >/dev/null
./build/linux/bin/tvx demo
