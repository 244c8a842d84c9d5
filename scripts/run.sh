#!/usr/bin/env bash
# Installs what is missing, builds TorvelEVM and starts it on the simulated board.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEL_TESTS=OFF
cmake --build build
exec build/torvelevm --simulated-board "$@"
