#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a bounded time under
# the address and undefined-behaviour sanitizers, starting from its seeds and the inputs that
# once failed. The inputs each run finds worth keeping stay in build-fuzz/corpus-<target>, so a
# later run goes on from there. A fault stops the run and leaves its input in build-fuzz/.
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Targets: data_file (the settings-and-ranking file), tune_length (the tune length reader),
# name_field (the name field's text path), replay (the replay reader and verifier).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(data_file tune_length name_field replay)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIKIWAME_FUZZ=ON -DMIKIWAME_TESTS=OFF -DMIKIWAME_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers

status=0
for t in "${targets[@]}"; do
  work=build-fuzz/corpus-$t
  log=build-fuzz/fuzz-$t.log
  mkdir -p "$work"
  echo "-- fuzz_$t for ${seconds} s"
  if build-fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$t-" "$work" "fuzz/corpus/$t" "fuzz/regressions/$t" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    tail -n 40 "$log" >&2
    echo "fuzz: fuzz_$t found a fault (input in build-fuzz/$t-*); once mended, keep the input" \
      "in fuzz/regressions/$t/" >&2
    status=1
  fi
done
exit "$status"
