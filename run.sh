#!/usr/bin/env bash
# Installs what is missing, builds and starts the viewer, passing on the
# file to open.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ -x build/viewer/tabulon ]; then
  exec build/viewer/tabulon "$@"
fi
echo "The viewer is not part of this build yet: the engine and its tests are. Run ./test.sh to test them."
exit 0
