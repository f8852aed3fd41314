#!/usr/bin/env bash
# Builds the game into build/ and starts it in the player's data folder (as the menu entry does:
# $XDG_DATA_HOME/mikiwame, else ~/.local/share/mikiwame). With --configure-only it only
# configures build/ (CI does that before scripts/test.sh, to show the test command copes with
# what this leaves).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIKIWAME_TESTS=OFF \
  -DMIKIWAME_BENCH=OFF >/dev/null
[ "${1:-}" = "--configure-only" ] && exit 0
cmake --build build --target mikiwame
exec build/mikiwame-launcher "$@"
