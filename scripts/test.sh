#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, the same under the address and
# undefined-behaviour sanitizers, the world-ranking service's tests (SQLite and a PostgreSQL of
# their own), the fuzz targets for a minute each, the real-window tests under Xvfb, and the
# browser edition in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIKIWAME_SANITIZE=ON \
  -DMIKIWAME_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target unit_tests

export SDL_AUDIODRIVER=dummy
echo "== unit tests"
ctest --test-dir build -L unit -j "$jobs" --output-on-failure
echo "== unit tests, sanitized"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure
echo "== world-ranking service, on SQLite and on a throw-away PostgreSQL"
ctest --test-dir build -L server --output-on-failure
echo "== fuzz targets, about a minute each"
scripts/fuzz.sh 60
echo "== real-window tests"
ctest --test-dir build -L e2e --output-on-failure

echo "== browser edition in headless Chromium"
scripts/web.sh --build
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1)

# A separate step: it needs root, as it installs the built package with apt and removes it.
echo "== Debian package: build, install, start once, remove"
if [ "$(id -u)" -eq 0 ]; then scripts/package-check.sh; else sudo scripts/package-check.sh; fi
