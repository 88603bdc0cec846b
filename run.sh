#!/usr/bin/env bash
# Installs what is missing, builds the viewer alone (not the tests and
# benchmarks: ./test.sh builds those) and starts it, passing on the file to
# open.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tabulon
exec build/viewer/tabulon "$@"
