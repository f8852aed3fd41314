#!/usr/bin/env bash
# The ranking service's benchmark: ranking reads and result submissions per second with p50
# and p99 latency, on SQLite and on PostgreSQL, beside a floor measured in the same run (the same
# HTTP library answering a constant body of a ranking's size). wrk on 127.0.0.1 only, a few
# seconds per row. Submissions use the test replay format, so the replay checker's own cost is
# not in them (the replay benchmark measures that).
#   bench/server/run.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
secs=${SECS:-5}
conns=8   # as many as the server's threads: httplib keeps a thread per open connection
cmake --build "$build" -j2 --target mikiwame-server-testing server_bench_floor server_bench_prep \
  >/dev/null
tmp=$(mktemp -d)
pids=()
pg=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$pg" ] && server/tests/pg_cluster.sh destroy "$pg"
  rm -rf "$tmp"
}
trap cleanup EXIT

# Starts a program that prints "... http://127.0.0.1:PORT/ ..." first; sets $port.
start() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    port=$(grep -o '127.0.0.1:[0-9]*' "$log" | head -1 | cut -d: -f2 || true)
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "did not start: $*" >&2
  cat "$log" >&2
  exit 1
}

# wrk's figures as "requests/s p50 p99".
measure() {
  local out
  out=$(wrk -t2 -c"$conns" -d"${secs}s" --latency "$@")
  local rate p50 p99 errors
  rate=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr '\n' ' ' || true)
  printf '%10s %10s %10s  %s' "$rate" "$p50" "$p99" "$errors"
}

rows=()
run_db() {
  local label=$1 db=$2
  start "$tmp/$label.log" "$build/mikiwame-server-testing" --listen 127.0.0.1:0 --db "$db" \
    --rate-limit 0 --threads "$conns"
  # A full ranking to read, and fresh games enough for the submission run.
  "$build/server_bench_prep" "$port" 1000 1 "$tmp/ranked.txt" --rank
  "$build/server_bench_prep" "$port" $((secs * 3000)) 2 "$tmp/$label.games"
  curl -s "http://127.0.0.1:$port/v1/ranking/1" >"$tmp/body.json"
  wrk -t2 -c"$conns" -d1s "http://127.0.0.1:$port/v1/ranking/1" >/dev/null  # warm-up
  rows+=("$(printf '%-24s' "$label ranking reads") $(measure "http://127.0.0.1:$port/v1/ranking/1")")
  rows+=("$(printf '%-24s' "$label submissions") $(measure -s bench/server/submit.lua \
    "http://127.0.0.1:$port/" -- "$tmp/$label.games" 2)")
  local sent
  sent=$(grep -c 'ranked game' "$tmp/$label.log" || true)
  rows+=("$(printf '%-24s' "  ($label)") $((sent - 1000)) games ranked, of $((secs * 3000)) prepared")
}

run_db SQLite "$tmp/bench.sqlite"
read -r pg url < <(server/tests/pg_cluster.sh init)
run_db PostgreSQL "$url"

start "$tmp/floor.log" "$build/server_bench_floor" 0 "$tmp/body.json"
wrk -t2 -c"$conns" -d1s "http://127.0.0.1:$port/v1/ranking/1" >/dev/null
rows=("$(printf '%-24s' "floor (constant body)") $(measure "http://127.0.0.1:$port/v1/ranking/1")" "${rows[@]}")

printf '%-24s %10s %10s %10s\n' "" "requests/s" "p50" "p99"
printf '%s\n' "${rows[@]}"
echo "(wrk -t2 -c$conns -d${secs}s; body of a 10-entry ranking: $(wc -c <"$tmp/body.json") bytes)"
