#!/usr/bin/env bash
# Builds everything and runs every test: the layering check, unit tests and the world-ranking
# service's tests (SQLite and a PostgreSQL of their own), both again under the address and
# undefined-behaviour sanitizers, the fuzz targets for a minute each, the real-window tests under
# Xvfb, the browser edition in headless Chromium, and both Debian packages.
# Every build is configured with its options given in full, so whatever an earlier command left
# in a build folder's cache (scripts/run.sh configures build/ without tests) is overridden, and
# compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)
export MIKIWAME_WERROR=ON

echo "== layering"
scripts/check-layers.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIKIWAME_PLATFORM=sdl \
  -DMIKIWAME_TESTS=ON -DMIKIWAME_BENCH=ON -DMIKIWAME_SANITIZE=OFF -DMIKIWAME_FUZZ=OFF \
  -DMIKIWAME_SERVER=ON -DMIKIWAME_WERROR=ON >/dev/null
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIKIWAME_PLATFORM=sdl \
  -DMIKIWAME_TESTS=ON -DMIKIWAME_BENCH=OFF -DMIKIWAME_SANITIZE=ON -DMIKIWAME_FUZZ=OFF \
  -DMIKIWAME_SERVER=ON -DMIKIWAME_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs" --target unit_tests server_tests world_client_tests \
  world_scene_tests world_daily_tests

# Runs one ctest suite, saying first how many tests it holds; a suite with none fails.
suite() {
  local title=$1 dir=$2 label=$3
  shift 3
  echo "== $title: $(ctest --test-dir "$dir" -N -L "$label" | sed -n 's/^Total Tests: //p') tests"
  ctest --test-dir "$dir" -L "$label" --no-tests=error --output-on-failure "$@"
}

export SDL_AUDIODRIVER=dummy
suite "unit tests" build unit -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  suite "unit tests, sanitized" build-asan unit -j "$jobs"
# One program each: the PostgreSQL cluster it starts is shared by its cases.
suite "world-ranking service, on SQLite and on a throw-away PostgreSQL" build server
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  suite "world-ranking service, sanitized" build-asan server
echo "== fuzz targets, about a minute each"
scripts/fuzz.sh 60
suite "real-window tests" build e2e

echo "== browser edition in headless Chromium"
scripts/web.sh --build -DMIKIWAME_WERROR=ON
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1)

# A separate step: it needs root, as it installs the built package with apt and removes it.
echo "== Debian package: build, install, start once, remove"
if [ "$(id -u)" -eq 0 ]; then scripts/package-check.sh; else sudo -E scripts/package-check.sh; fi
