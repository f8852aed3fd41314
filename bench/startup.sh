#!/usr/bin/env bash
# Time from exec to the window mapped: the game against a bare SDL window of the same size,
# started alternately under one Xvfb so both see the same machine. Prints each one's median,
# and the game's time to its first picture (the title; a blank first frame does not count).
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS]
# Needs the build's targets mikiwame, startup_bare_window and startup_map_timer.
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-15}
exe=$build/mikiwame
bare=$build/startup_bare_window
timer=$build/startup_map_timer
for f in "$exe" "$bare" "$timer"; do
  [ -x "$f" ] || { echo "missing $f: cmake --build $build --target mikiwame startup_bare_window startup_map_timer" >&2; exit 2; }
done
work=$(mktemp -d)
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$work
mkdir -p "$work/play"
cd "$work/play"  # the game's ranking file, never written (the timer kills it), goes nowhere else

# One unmeasured start of each, so both read their libraries from the page cache.
"$timer" 10000 "$bare" >/dev/null
"$timer" --drawn 10000 "$exe" >/dev/null
: >"$work/bare"
: >"$work/both"
for _ in $(seq "$rounds"); do
  "$timer" 10000 "$bare" >>"$work/bare"
  "$timer" --drawn 10000 "$exe" >>"$work/both"
done
cut -d' ' -f1 "$work/both" >"$work/game"
cut -d' ' -f2 "$work/both" >"$work/title"
median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
b=$(median "$work/bare")
g=$(median "$work/game")
t=$(median "$work/title")
echo "bare SDL window: median $b ms over $rounds starts ($(sort -n "$work/bare" | head -1)-$(sort -n "$work/bare" | tail -1))"
echo "game:            median $g ms over $rounds starts ($(sort -n "$work/game" | head -1)-$(sort -n "$work/game" | tail -1))"
awk -v b="$b" -v g="$g" 'BEGIN {printf "ratio:           %.2f\n", g / b}'
echo "game's title:    median $t ms over $rounds starts ($(sort -n "$work/title" | head -1)-$(sort -n "$work/title" | tail -1))"
