#!/usr/bin/env bash
# Installs the Debian packages the build (with "web", the browser edition's build; with "test",
# everything the tests need, PostgreSQL, wrk, sqlmap and slowhttptest for the ranking service's
# tests and benchmark included) needs, when missing.
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libfontconfig-dev libx11-dev fonts-ipafont-gothic timgm6mb-soundfont
  libboost-dev nlohmann-json3-dev libsqlite3-dev libpqxx-dev libcurl4-openssl-dev
  libseccomp-dev debhelper)
test_pkgs=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick x11-utils openbox
  libxtst-dev desktop-file-utils appstream ibus ibus-anthy python3-gi dbus-daemon lintian clang
  libclang-rt-14-dev postgresql wrk libxdamage-dev libcpp-httplib-dev sqlmap slowhttptest)

# The browser edition: Emscripten, the tunes rendered to Ogg Vorbis, stb_truetype; its tests
# drive Debian's Chromium from Node (puppeteer-core comes from the npm registry).
web_pkgs=(emscripten fluidsynth vorbis-tools libstb-dev python3 python3-fonttools python3-brotli chromium)
# A Node.js from elsewhere (with its own npm) serves as well as Debian's.
command -v node >/dev/null || web_pkgs+=(nodejs)
command -v npm >/dev/null || web_pkgs+=(npm)

want=("${build_pkgs[@]}")
if [ "${1:-}" = web ]; then want+=("${web_pkgs[@]}"); fi
if [ "${1:-}" = test ]; then want+=("${test_pkgs[@]}" "${web_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
