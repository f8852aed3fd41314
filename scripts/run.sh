#!/usr/bin/env bash
# Builds the game into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIKIWAME_TESTS=OFF \
  -DMIKIWAME_BENCH=OFF >/dev/null
cmake --build build --target mikiwame
exec build/mikiwame
