#!/bin/sh
# Installs what is missing, builds an optimised engine and runs the sample game:
# in a window when there is a display, otherwise headless with screenshots.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMBLE_TESTS=OFF
cmake --build build/release -j "$(nproc)"
exec sh scripts/run-sample.sh build/release/tools/bramble build/release
