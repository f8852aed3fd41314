#!/usr/bin/env bash
# Listening check for the game's sounds: renders the four tunes to WAV with FluidSynth and the
# TimGM6mb soundfont (as the game plays them), writes the three effects as WAV files, draws a
# spectrogram of each, and prints length, RMS and peak of every file. Fails if one is silent or
# its length is off. With --parts it also renders every part of each tune alone and prints its
# level section by section next to the whole tune's (scripts/tune-levels.py): the lead of the
# melody over the loudest other part, the peak and the share of the low end.
#
#   scripts/render-sounds.sh [--build BUILD_DIR] [--parts] OUTDIR
#
# With --build, the make_tunes and make_effects of that CMake build folder are used; without it
# they are compiled here with g++ (they need only the C++ standard library).
set -euo pipefail

usage() {
  echo "usage: $0 [--build BUILD_DIR] [--parts] OUTDIR" >&2
  exit 2
}

build=""
parts=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build)
      [ $# -ge 2 ] || usage
      build="$2"
      shift 2
      ;;
    --parts)
      parts=1
      shift
      ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage
out="$1"

soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
missing=""
command -v fluidsynth >/dev/null || missing="$missing fluidsynth"
command -v sox >/dev/null || missing="$missing sox"
[ -f "$soundfont" ] || missing="$missing timgm6mb-soundfont"
if [ -z "$build" ]; then command -v g++ >/dev/null || missing="$missing g++"; fi
if [ -n "$parts" ]; then command -v python3 >/dev/null || missing="$missing python3"; fi
if [ -n "$missing" ]; then
  echo "missing:$missing" >&2
  echo "install with: sudo apt-get install$missing" >&2
  exit 1
fi

repo="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [ -n "$build" ]; then
  make_tunes="$build/make_tunes"
  make_effects="$build/make_effects"
else
  tools="$(mktemp -d)"
  trap 'rm -rf "$tools"' EXIT
  echo "compiling the generators..."
  g++ -std=c++17 -O2 -I"$repo" -o "$tools/make_tunes" "$repo"/assets/make_tunes.cpp \
    "$repo"/assets/tunes_*.cpp
  g++ -std=c++17 -O2 -I"$repo" -o "$tools/make_effects" "$repo"/resources/make_effects.cpp \
    "$repo"/resources/effects_*.cpp
  make_tunes="$tools/make_tunes"
  make_effects="$tools/make_effects"
fi

"$make_tunes" "$out"
"$make_effects" --wav-dir "$out"
for n in 01 02 03 04; do
  # Gain 0.5: about the level at which the game's synthesiser plays them.
  nice -n 19 fluidsynth -ni -g 0.5 -F "$out/mus$n.wav" -r 44100 "$soundfont" "$out/mus$n.ppr" \
    >"$out/mus$n.log" 2>&1
done

# One figure from `sox stat`.
stat_of() { sox "$1" -n stat 2>&1 | awk -v k="$2" 'index($0, k) == 1 { print $NF }'; }

# Seconds until the sound dies away: the file without its trailing silence (FluidSynth renders
# a few seconds of nothing after the end of a tune).
sounding_of() {
  sox "$1" -n reverse silence 1 0.01 -60d reverse stat 2>&1 |
    awk 'index($0, "Length (seconds):") == 1 { print $NF }'
}

status=0
check() { # name file min_seconds max_seconds
  local name="$1" file="$2" min="$3" max="$4"
  local rms peak length sounding verdict=ok
  rms="$(stat_of "$file" "RMS     amplitude:")"
  peak="$(stat_of "$file" "Maximum amplitude:")"
  length="$(stat_of "$file" "Length (seconds):")"
  sounding="$(sounding_of "$file")"
  if awk -v r="$rms" 'BEGIN { exit !(r < 0.001) }'; then verdict="SILENT"; fi
  if awk -v s="$sounding" -v a="$min" -v b="$max" 'BEGIN { exit !(s < a || s > b) }'; then
    verdict="LENGTH NOT IN $min..$max s"
  fi
  [ "$verdict" = ok ] || status=1
  sox "$file" -n spectrogram -t "$name" -o "${file%.wav}.png"
  local format
  format="$(sox --i -c "$file")ch $(sox --i -r "$file")Hz $(sox --i -b "$file")bit"
  printf "%-8s %-20s %11s %11s %9s %9s  %s\n" "$name" "$format" "$length" "$sounding" "$rms" \
    "$peak" "$verdict"
}

echo
printf "%-8s %-20s %11s %11s %9s %9s  %s\n" file format "length/s" "sounding/s" RMS peak verdict
check DOCK "$out/DOCK.wav" 0.4 0.5
check SEIKAI "$out/SEIKAI.wav" 1.0 1.15
check HAZURE "$out/HAZURE.wav" 0.8 1.0
check mus01 "$out/mus01.wav" 120 240
check mus02 "$out/mus02.wav" 120 240
check mus03 "$out/mus03.wav" 120 240
check mus04 "$out/mus04.wav" 8 15
if [ -n "$parts" ]; then
  for n in 01 02 03 04; do
    echo
    echo "mus$n: levels by section (RMS dBFS; lead = lead part less the loudest other part)"
    python3 "$repo/scripts/tune-levels.py" "$soundfont" "$out/mus$n.ppr" "$out/mus$n.parts" \
      "$out/mus$n.wav"
  done
fi

echo
echo "files, spectrograms (.png) and FluidSynth logs in $out"
exit $status
