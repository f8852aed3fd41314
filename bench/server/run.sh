#!/usr/bin/env bash
# The ranking service's benchmark: ranking reads and result submissions per second with p50
# and p99 latency, on SQLite and on PostgreSQL, beside a floor measured in the same run (the same
# HTTP library answering a constant body of a ranking's size).
#
# How it is measured, so the figures can be read for what they are:
# - wrk and every server run on this one machine and share its cores (2 here) with each other
#   and with whatever else runs; nothing is pinned. Run it at normal priority on a quiet machine.
# - wrk: 2 threads, 8 kept-alive connections, SECS seconds a row (default 5) after a 1-second
#   warm-up, on 127.0.0.1 only. The servers run 8 threads (their default): the HTTP library
#   holds one thread per kept-alive connection, so more connections would only queue.
# - Reads are GET /v1/ranking/1 (offset 0, limit 10) of a 1000-game ranking, once as served
#   (pages answered again from memory for a quarter second) and once with --ranking-cache 0,
#   where every read goes to the database.
# - Submissions send fresh issued games, each once, with test-format replays, so the replay
#   checker's own cost is not in them (the replay benchmark measures that).
# - RUNS rounds (default 3), each measuring every row in turn, so a busy moment of the machine
#   falls on all rows alike; the table gives the median and the best of each column.
#   bench/server/run.sh [build folder, default build]      (SECS=5 RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
secs=${SECS:-5}
runs=${RUNS:-3}
conns=8
threads=2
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

# wrk's latency as microseconds.
micros() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) print n; else if (v ~ /ms$/) print n * 1000;
    else if (v ~ /m$/) print n * 60e6; else print n * 1e6 }'
}

# One row of one round: appends "rate p50us p99us" to $tmp/rows/NAME; answers other than 2xx
# and socket errors (a timeout is 2 s without an answer) are listed under the table.
measure() {
  local name=$1 out
  shift
  wrk -t"$threads" -c"$conns" -d1s "$@" >/dev/null
  out=$(wrk -t"$threads" -c"$conns" -d"${secs}s" --latency "$@")
  if grep -qE 'Non-2xx|Socket errors' <<<"$out"; then
    echo "$name, round $round: $(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr -s ' \n' ' ')" \
      >>"$tmp/errors"
  fi
  echo "$(awk '/Requests\/sec/ {print $2}' <<<"$out")" \
    "$(micros "$(awk '$1 == "50%" {print $2}' <<<"$out")")" \
    "$(micros "$(awk '$1 == "99%" {print $2}' <<<"$out")")" >>"$tmp/rows/$name"
}

mkdir "$tmp/rows"
declare -A served uncached
# Every request comes from 127.0.0.1: the per-address limits would refuse the bench's games.
uncapped="--open-per-address 0 --issued-per-address 0 --ranked-per-address 0"
setup_db() {
  local label=$1 db=$2
  start "$tmp/$label.log" "$build/mikiwame-server-testing" --listen 127.0.0.1:0 --db "$db" \
    --rate-limit 0 --threads 8 $uncapped
  served[$label]=$port
  "$build/server_bench_prep" "$port" 1000 1 "$tmp/ranked.txt" --rank
  start "$tmp/$label-uncached.log" "$build/mikiwame-server-testing" --listen 127.0.0.1:0 \
    --db "$db" --rate-limit 0 --threads 8 --ranking-cache 0 $uncapped
  uncached[$label]=$port
}
setup_db SQLite "$tmp/bench.sqlite"
read -r pg url < <(server/tests/pg_cluster.sh init)
setup_db PostgreSQL "$url"
curl -sf "http://127.0.0.1:${served[SQLite]}/v1/ranking/1" >"$tmp/body.json"
start "$tmp/floor.log" "$build/server_bench_floor" 0 "$tmp/body.json"
floor=$port

ranked() { grep -c 'ranked game' "$tmp/$1.log" || true; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$runs"); do
  measure floor "http://127.0.0.1:$floor/v1/ranking/1"
  for label in SQLite PostgreSQL; do
    measure "$label-reads" "http://127.0.0.1:${served[$label]}/v1/ranking/1"
    measure "$label-uncached" "http://127.0.0.1:${uncached[$label]}/v1/ranking/1"
  done
  for label in SQLite PostgreSQL; do
    # Fresh games enough for the row (more than it can send), ready before it starts.
    "$build/server_bench_prep" "${served[$label]}" $((secs * 2000 + 2000)) 2 \
      "$tmp/$label.games"
    before=$(ranked "$label")
    measure "$label-submissions" -s bench/server/submit.lua \
      "http://127.0.0.1:${served[$label]}/" -- "$tmp/$label.games" "$threads"
    echo "$(($(ranked "$label") - before))" >>"$tmp/rows/$label-ranked"
  done
done

# Median and best of each column (best: highest rate, lowest latencies, each on its own).
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}
ms() { awk -v u="$1" 'BEGIN { printf "%.2f", u / 1000 }'; }
printf '%-28s %21s %19s %19s\n' "median (best) of $runs rounds" "requests/s" "p50 ms" "p99 ms"
row() {
  local title=$1 name=$2 rate p50 p99
  read -r rate_m _ rate_b < <(cut -d' ' -f1 "$tmp/rows/$name" | stats)
  read -r p50_m p50_b _ < <(cut -d' ' -f2 "$tmp/rows/$name" | stats)
  read -r p99_m p99_b _ < <(cut -d' ' -f3 "$tmp/rows/$name" | stats)
  printf '%-28s %10.0f (%8.0f) %8s (%8s) %8s (%8s)\n' "$title" "$rate_m" "$rate_b" \
    "$(ms "$p50_m")" "$(ms "$p50_b")" "$(ms "$p99_m")" "$(ms "$p99_b")"
  echo "$rate_m $p99_m" >"$tmp/rows/$name.median"
}
row "floor (constant body)" floor
row "SQLite ranking reads" SQLite-reads
row "  uncached" SQLite-uncached
row "PostgreSQL ranking reads" PostgreSQL-reads
row "  uncached" PostgreSQL-uncached
row "SQLite submissions" SQLite-submissions
row "PostgreSQL submissions" PostgreSQL-submissions
echo "games ranked a round, SQLite: $(paste -sd' ' "$tmp/rows/SQLite-ranked")," \
  "PostgreSQL: $(paste -sd' ' "$tmp/rows/PostgreSQL-ranked") (each sent once)"
echo "wrk -t$threads -c$conns -d${secs}s --latency after -d1s warm-up; servers --threads 8;" \
  "$(nproc) cores shared by wrk and the servers, unpinned; load average before" \
  "$load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
echo "body of a 10-entry ranking: $(wc -c <"$tmp/body.json") bytes"
if [ -s "$tmp/errors" ]; then
  echo "errors:"
  cat "$tmp/errors"
fi

# The goals, on the medians.
read -r floor_rate _ <"$tmp/rows/floor.median"
verdict() { if awk "BEGIN { exit !($2) }"; then echo "met    $1"; else echo "MISSED $1"; fi; }
for label in SQLite PostgreSQL; do
  read -r rate p99 <"$tmp/rows/$label-reads.median"
  verdict "$label reads: at least 5000/s and half the floor's rate, p99 under 20 ms" \
    "$rate >= 5000 && $rate >= $floor_rate / 2 && $p99 < 20000"
  read -r rate _ <"$tmp/rows/$label-submissions.median"
  verdict "$label submissions: at least 100/s" "$rate >= 100"
done
read -r sr _ <"$tmp/rows/SQLite-reads.median"
read -r pr _ <"$tmp/rows/PostgreSQL-reads.median"
read -r ss _ <"$tmp/rows/SQLite-submissions.median"
read -r ps _ <"$tmp/rows/PostgreSQL-submissions.median"
verdict "PostgreSQL within a factor of two of SQLite (reads and submissions)" \
  "$pr * 2 >= $sr && $ps * 2 >= $ss"
