#!/usr/bin/env bash
# Sets up the machine, builds the library and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vevuror_demo VEVUROR
mkdir -p out
cd out && ../build/tools/vevuror_demo "$@"
