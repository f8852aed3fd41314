#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt, starts
# /usr/games/mikiwame once under Xvfb, sees its window with a picture in it, closes it, and removes
# the package again; the package is removed and every helper process ended even when a step
# fails. The server's package is built and checked with lintian beside it. Run as root.
#   scripts/package-check.sh [build folder, default build-deb]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "package-check: run as root (it installs and removes the package)" >&2
  exit 2
fi
if dpkg-query -W -f='${Status}' mikiwame 2>/dev/null | grep -q 'install ok installed'; then
  echo "package-check: mikiwame is already installed; remove it first" >&2
  exit 2
fi
build=${1:-build-deb}
jobs=$(nproc)
export DEBIAN_FRONTEND=noninteractive

tmp=$(mktemp -d)
xvfb_pid=""
game_pid=""
installed=""
cleanup() {
  local status=$?
  set +e
  if [ -n "$game_pid" ]; then kill -KILL "$game_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  wait 2>/dev/null
  if [ -n "$installed" ]; then
    echo "-- removing the package"
    if ! apt-get remove -y mikiwame >"$tmp/remove.log" 2>&1; then
      cat "$tmp/remove.log" >&2
      status=1
    elif [ -e /usr/games/mikiwame ]; then
      echo "package-check: /usr/games/mikiwame is still there after removal" >&2
      status=1
    fi
  fi
  rm -rf "$tmp"
  if [ "$status" -eq 0 ]; then echo "package-check: passed"; else echo "package-check: FAILED" >&2; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "package-check: $*" >&2
  exit 1
}

echo "-- building the package in $build"
# Debian's hardening flags, all of them (bind-now and PIE too), as dpkg-buildpackage would give.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIKIWAME_INSTALL_BINDIR=games \
  -DMIKIWAME_PLATFORM=sdl -DMIKIWAME_SANITIZE=OFF -DMIKIWAME_WERROR="${MIKIWAME_WERROR:-OFF}" \
  -DMIKIWAME_TESTS=OFF -DMIKIWAME_BENCH=OFF -DMIKIWAME_SERVER=ON \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "$jobs" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; fail "build failed"; }
rm -f "$build"/mikiwame_*.deb
(cd "$build" && cpack -G DEB) >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$build"/mikiwame_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no mikiwame_*.deb"
deb=$(realpath "${debs[0]}")
echo "-- $deb"

depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libfontconfig1 fonts-ipafont-gothic \
  timgm6mb-soundfont; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

# Debian's own checker: any error or warning fails. Info and pedantic notes are shown only.
# (It warns that it runs as root; the check needs root for the install below anyway.)
echo "-- lintian"
lint=0
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || lint=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || true
[ "$lint" -eq 0 ] || fail "lintian reports errors or warnings (above)"
# Every hardening tag, pedantic and informational ones included.
lintian -I --pedantic "$deb" >"$tmp/lintian-all.log" 2>&1 || true
if grep -E ' hardening-' "$tmp/lintian-all.log"; then fail "the game is built without hardening (above)"; fi

# The game's package holds the game only; the server comes in a package of its own, checked the
# same way (it is not installed here: it would start a service).
dpkg-deb -c "$deb" >"$tmp/game-files.txt"
if grep -q 'mikiwame-server' "$tmp/game-files.txt"; then fail "the game's package holds the server"; fi
echo "-- the server's package"
rm -f "$build"/mikiwame-server_*.deb
(cd "$build" && cpack --config CPackServerConfig.cmake) >"$tmp/cpack-server.log" 2>&1 ||
  { cat "$tmp/cpack-server.log" >&2; fail "cpack of the server failed"; }
sdebs=("$build"/mikiwame-server_*.deb)
[ -f "${sdebs[0]}" ] || fail "cpack wrote no mikiwame-server_*.deb"
dpkg-deb -c "${sdebs[0]}" >"$tmp/server-files.txt"
for f in ./usr/sbin/mikiwame-server ./usr/lib/systemd/system/mikiwame-server.service \
  ./usr/share/man/man8/mikiwame-server.8.gz; do
  grep -q " $f\$" "$tmp/server-files.txt" || fail "the server's package lacks $f"
done
if grep -q '/usr/games/' "$tmp/server-files.txt"; then fail "the server's package holds the game"; fi
# It checks replays of its own game only: it needs exactly the game's version.
game_version=$(dpkg-deb -f "$deb" Version)
grep -Eq "(^|, )mikiwame \(= $game_version\)(,|$)" <<<"$(dpkg-deb -f "${sdebs[0]}" Depends)" ||
  fail "the server's package does not depend on mikiwame (= $game_version)"
# Debian's systemd helpers: enabled and started on install, stopped on removal.
dpkg-deb -e "${sdebs[0]}" "$tmp/server-control"
grep -q "deb-systemd-helper enable 'mikiwame-server.service'" "$tmp/server-control/postinst" ||
  fail "the server's postinst does not enable the unit"
grep -q "deb-systemd-invoke \$_dh_action 'mikiwame-server.service'" "$tmp/server-control/postinst" ||
  fail "the server's postinst does not start the unit"
grep -q "deb-systemd-invoke stop 'mikiwame-server.service'" "$tmp/server-control/prerm" ||
  fail "the server's prerm does not stop the unit"
grep -q "deb-systemd-helper purge 'mikiwame-server.service'" "$tmp/server-control/postrm" ||
  fail "the server's postrm does not forget the unit on purge"
lint=0
lintian --fail-on error,warning "${sdebs[0]}" >"$tmp/lintian-server.log" 2>&1 || lint=$?
grep -v '^running with root privileges' "$tmp/lintian-server.log" || true
[ "$lint" -eq 0 ] || fail "lintian reports errors or warnings on the server's package (above)"

# The metadata's launchable must name the desktop entry the package really ships.
dpkg-deb -x "$deb" "$tmp/tree"
appstreamcli validate-tree --no-net "$tmp/tree" >"$tmp/tree.log" 2>&1 ||
  { cat "$tmp/tree.log" >&2; fail "the packaged AppStream metadata, entry and icons do not agree"; }

echo "-- installing it with apt"
installed=yes
apt-get install -y "$deb" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "apt-get install failed"; }
for f in /usr/games/mikiwame /usr/games/mikiwame-launcher; do
  [ -x "$f" ] || fail "$f is missing or not executable"
done
# The data files, as assets/manifest.cmake names them.
data_files=$(cat "$build/generated/asset_files.txt") || fail "no asset list in $build/generated"
[ -n "$data_files" ] || fail "$build/generated/asset_files.txt is empty"
for f in $data_files; do
  [ -f "/usr/share/mikiwame/$f" ] || fail "/usr/share/mikiwame/$f is missing"
done
for s in 16 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${s}x${s}/apps/mikiwame.png" ] || fail "no ${s}px icon"
done
desktop=/usr/share/applications/io.github.mikiwame.desktop
grep -qx 'Exec=/usr/games/mikiwame-launcher' "$desktop" || fail "$desktop does not start the launcher"
desktop-file-validate "$desktop" || fail "$desktop is not valid"

echo "-- starting /usr/games/mikiwame under Xvfb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 150); do
  grep -q . "$tmp/display" 2>/dev/null && break
  sleep 0.1
done
display=:$(head -n1 "$tmp/display")
[ "$display" != ":" ] || fail "Xvfb did not start"
export DISPLAY=$display

mkdir -m 700 "$tmp/run" "$tmp/work"
(cd "$tmp/work" && exec env XDG_RUNTIME_DIR="$tmp/run" SDL_AUDIODRIVER=dummy /usr/games/mikiwame) &
game_pid=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --pid "$game_pid" | head -n1) ||
  fail "no window appeared"
geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = 640x480 ] || fail "the window is $geometry, not 640x480"
# A drawn title has many colours; a window without its pictures has one or two.
colours=0
for _ in $(seq 50); do
  import -window "$window" "$tmp/shot.png" 2>/dev/null &&
    colours=$(convert "$tmp/shot.png" -format %k info:) || colours=0
  [ "$colours" -ge 16 ] && break
  sleep 0.2
done
[ "$colours" -ge 16 ] || fail "the window shows only $colours colours"

# SDL turns SIGTERM into a quit request: the same close as the window's close button.
kill -TERM "$game_pid"
for _ in $(seq 100); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not end when asked to close"
code=0
wait "$game_pid" || code=$?
game_pid=""
[ "$code" -eq 0 ] || fail "the game ended with status $code"
[ -f "$tmp/work/pekoto.dat" ] || fail "no pekoto.dat in the folder the game was started from"
echo "-- window seen ($geometry, $colours colours), closed, pekoto.dat written"
