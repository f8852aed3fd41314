#!/usr/bin/env bash
# Processor time of the real program sitting on its title screen under Xvfb for a while.
# Usage: bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
secs=${2:-10}
exe=$(realpath "$build/mikiwame")
work=$(mktemp -d)
# The game goes first: it must never outlive its display.
trap 'kill $game 2>/dev/null; wait $game 2>/dev/null; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(head -1 "$work/display")
cd "$work"
DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$exe" &
game=$!
sleep 2  # start-up
ticks=$(getconf CLK_TCK)
read_cpu() { awk '{print $14 + $15}' "/proc/$game/stat"; }
before=$(read_cpu)
sleep "$secs"
after=$(read_cpu)
echo "processor time over ${secs} s idle on the title: $(( (after - before) * 1000 / ticks )) ms" \
  "($(awk -v c=$((after - before)) -v t="$ticks" -v s="$secs" 'BEGIN{printf "%.1f", 100*c/t/s}')% of one core)"
