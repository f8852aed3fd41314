#!/usr/bin/env bash
# Builds the browser edition into build-web/site/ and serves that folder at
# http://127.0.0.1:8080/ (PORT changes the port) with its precompressed copies, through the
# ranking service's own program (`mikiwame-server site`, built in build-server/). With --build it
# only builds the site; any further arguments go to CMake's configure step (for example
# -DMIKIWAME_WERROR=ON). Any static web server can serve build-web/site/ (README: nginx, Apache).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web
# emcc runs helper scripts with node and needs Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

scripts/deps.sh web
build_only=""
if [ "${1:-}" = "--build" ]; then
  build_only=1
  shift
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S . -B "$out" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "$out" -j"${JOBS:-2}" --target site

echo "Built $out/site ($(du -sh "$out/site" | cut -f1))"
[ -n "$build_only" ] && exit 0
scripts/server.sh --build-only
exec build-server/mikiwame-server site "$out/site" --listen "127.0.0.1:${PORT:-8080}"
