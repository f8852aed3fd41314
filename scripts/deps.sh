#!/usr/bin/env bash
# Installs the Debian packages the build (and, with "test", the tests) needs, when missing.
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libfontconfig-dev libx11-dev fonts-ipafont-gothic timgm6mb-soundfont)
test_pkgs=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick x11-utils openbox
  libxtst-dev desktop-file-utils appstream ibus ibus-anthy python3-gi dbus-daemon lintian clang
  libclang-rt-14-dev)

want=("${build_pkgs[@]}")
if [ "${1:-}" = test ]; then want+=("${test_pkgs[@]}"); fi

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
