#!/usr/bin/env bash
# Builds the world-ranking service and the browser edition, and serves both from one process at
# http://127.0.0.1:8080/ (PORT changes the port): the page at /, the API at /v1/. The ranking is
# kept in build-server/mikiwame-ranking.sqlite, beside the server. With --build-only it builds
# the server alone (scripts/web.sh serves the site with it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web
jobs=${JOBS:-2}
cmake -S . -B build-server -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIKIWAME_PLATFORM=sdl \
  -DMIKIWAME_SERVER=ON -DMIKIWAME_TESTS=OFF -DMIKIWAME_BENCH=OFF -DMIKIWAME_WERROR=OFF >/dev/null
cmake --build build-server -j"$jobs" --target mikiwame-server
[ "${1:-}" = --build-only ] && exit 0
scripts/web.sh --build
exec build-server/mikiwame-server serve --listen "127.0.0.1:${PORT:-8080}" \
  --site build-web/site --db build-server/mikiwame-ranking.sqlite "$@"
