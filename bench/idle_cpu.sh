#!/usr/bin/env bash
# Processor time of the real program sitting on its title screen under Xvfb, in the window and
# full screen, measured in one run: the two alternate, so both see the same machine.
# Usage: bench/idle_cpu.sh [BUILD_DIR] [SECONDS] [SCREEN] [ROUNDS]
set -euo pipefail
build=${1:-build}
secs=${2:-10}
screen=${3:-1920x1080}
rounds=${4:-2}
exe=$(realpath "$build/mikiwame")
work=$(mktemp -d)
game=""
# The game goes first: it must never outlive its display.
cleanup() {
  if [ -n "$game" ]; then
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(head -1 "$work/display")
# Processor time of every thread of process $1 so far, in microseconds (the scheduler's own
# count: the tick counts of /proc/PID/stat are too coarse for a process this idle).
cpu_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s / 1000}'; }

# Starts the game in folder $1, lets it settle, and prints its processor time over $secs.
measure() {
  (cd "$1" && exec env DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$exe") &
  game=$!
  sleep 2  # start-up
  local before after
  before=$(cpu_us "$game")
  sleep "$secs"
  after=$(cpu_us "$game")
  kill -TERM "$game"  # a close request: the game writes its file and ends
  wait "$game" 2>/dev/null || true
  game=""
  echo $((after - before))
}

mkdir "$work/window" "$work/full"
window=0
full=0
for round in $(seq "$rounds"); do
  window=$((window + $(measure "$work/window")))
  if [ "$round" -eq 1 ]; then
    # The file the window wrote, with line 29 (the screen setting) made full screen.
    sed '29s/^0/1/' "$work/window/pekoto.dat" >"$work/full/pekoto.dat"
  fi
  full=$((full + $(measure "$work/full")))
done

report() {
  awk -v c="$2" -v s="$((secs * rounds))" -v name="$1" \
    'BEGIN{printf "%-12s %6d ms over %d s idle on the title (%.2f%% of one core)\n", name, c/1000, s, c/10000/s}'
}
echo "screen ${screen}, ${rounds} rounds of ${secs} s each"
report window "$window"
report "full screen" "$full"
awk -v w="$window" -v f="$full" 'BEGIN{if (w > 0) printf "full screen / window: %.2f\n", f/w}'
