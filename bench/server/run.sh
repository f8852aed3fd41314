#!/usr/bin/env bash
# The ranking service's benchmark: ranking reads per second with p50 and p99 latency on SQLite
# and on PostgreSQL, idle and with 1,000 idle kept-alive and 500 slow connections held open,
# beside a floor measured in the same run (the same HTTP library answering a constant body of a
# ranking's size with nothing else on its path); and verified submissions a second of real games
# on 1, 2 and all cores beside one core's rate of checking the same replays.
#
# How it is measured, so the figures can be read for what they are:
# - wrk, the holder of connections and every server run on this one machine and share its cores
#   with each other and with whatever else runs; nothing is pinned. Run it on a quiet machine.
# - wrk: 2 threads, 8 kept-alive connections, SECS seconds a row (default 5) after a 1-second
#   warm-up, on 127.0.0.1 only.
# - Reads are GET /v1/ranking/1 (offset 0, limit 10) of a 1000-game ranking, once as served
#   (pages answered again from memory for a quarter second) and once with --ranking-cache 0,
#   where every read goes to the database.
# - "under load": bench/server/hold.py holds 1,000 idle kept-alive connections (each after one
#   answer) and 500 slow ones (a header line a second, never finished; each cut off at the
#   request deadline is opened again) on the server measured; the servers run with
#   --idle-timeout 60 and --connections-per-address 5000 so the holder's connections stay.
# - Verified submissions: games issued by the service, played by the headless player on the
#   issued seed and recorded, whole games of every length alike (1 to 24 stages right at
#   0.7-1.1 s an answer, then a wrong cell, or all 25 cleared), each sent once over 64
#   connections by server_bench_real, from 1,000 player addresses (X-Forwarded-For, with the
#   server trusting 127.0.0.1 as its proxy) and 64 service threads; the rate is ranked games
#   over the wall time of the whole batch. Each connection waits for its answer (~2.5 ms
#   unloaded), so the connections bound the rate (16 could not pass 6,500/s); from one address,
#   PostgreSQL finishes one game at a time (every result updates that address's day row, locked
#   until its commit), which no real service sees. "one core" is server_bench_real verify: the
#   same replays checked one after another in one process, and mikiwame-verify's rate per file (a process each, start-up in).
# - RUNS rounds (default 3) of the read rows, each measuring every row in turn, so a busy moment
#   of the machine falls on all rows alike; the table gives the median and the best of each
#   column.
#   bench/server/run.sh [build folder, default build]      (SECS=5 RUNS=3 GAMES=3000)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
secs=${SECS:-5}
runs=${RUNS:-3}
conns=8
threads=2
games=${GAMES:-3000}
cmake --build "$build" -j6 --target mikiwame-server mikiwame-server-testing mikiwame-verify \
  server_bench_floor server_bench_prep server_bench_real >/dev/null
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

# Starts a program that prints "... http://127.0.0.1:PORT/ ..." first; sets $port and $pid.
start() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  pid=$!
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
held=(--rate-limit 0 --idle-timeout 60 --connections-per-address 5000 --open-per-address 0
  --issued-per-address 0 --ranked-per-address 0)
setup_db() {
  local label=$1 db=$2
  start "$tmp/$label.log" "$build/mikiwame-server-testing" --listen 127.0.0.1:0 --db "$db" \
    "${held[@]}"
  served[$label]=$port
  "$build/server_bench_prep" "$port" 1000 1 "$tmp/ranked.txt" --rank
  start "$tmp/$label-uncached.log" "$build/mikiwame-server-testing" --listen 127.0.0.1:0 \
    --db "$db" "${held[@]}" --ranking-cache 0
  uncached[$label]=$port
}
setup_db SQLite "$tmp/bench.sqlite"
read -r pg url < <(server/tests/pg_cluster.sh init)
setup_db PostgreSQL "$url"
curl -sf "http://127.0.0.1:${served[SQLite]}/v1/ranking/1" >"$tmp/body.json"
start "$tmp/floor.log" "$build/server_bench_floor" 0 "$tmp/body.json"
floor=$port

# Holds IDLE and SLOW connections on a port while the commands after them run.
under_load() {
  local port=$1 holder
  shift
  python3 bench/server/hold.py "$port" 1000 500 >"$tmp/hold.log" 2>&1 &
  holder=$!
  for _ in $(seq 600); do grep -q held "$tmp/hold.log" && break; sleep 0.1; done
  grep -q held "$tmp/hold.log" || { echo "the holder did not get its connections" >&2; exit 1; }
  "$@"
  kill "$holder"
  wait "$holder" 2>/dev/null || true
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$runs"); do
  measure floor "http://127.0.0.1:$floor/v1/ranking/1"
  for label in SQLite PostgreSQL; do
    measure "$label-reads" "http://127.0.0.1:${served[$label]}/v1/ranking/1"
    measure "$label-uncached" "http://127.0.0.1:${uncached[$label]}/v1/ranking/1"
  done
  under_load "$floor" measure floor-loaded "http://127.0.0.1:$floor/v1/ranking/1"
  for label in SQLite PostgreSQL; do
    under_load "${served[$label]}" measure "$label-loaded" \
      "http://127.0.0.1:${served[$label]}/v1/ranking/1"
  done
done

# Median and best of each column (best: highest rate, lowest latencies, each on its own).
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}
ms() { awk -v u="$1" 'BEGIN { printf "%.2f", u / 1000 }'; }
printf '%-36s %21s %19s %19s\n' "median (best) of $runs rounds" "requests/s" "p50 ms" "p99 ms"
row() {
  local title=$1 name=$2 rate p50 p99
  read -r rate_m _ rate_b < <(cut -d' ' -f1 "$tmp/rows/$name" | stats)
  read -r p50_m p50_b _ < <(cut -d' ' -f2 "$tmp/rows/$name" | stats)
  read -r p99_m p99_b _ < <(cut -d' ' -f3 "$tmp/rows/$name" | stats)
  printf '%-36s %10.0f (%8.0f) %8s (%8s) %8s (%8s)\n' "$title" "$rate_m" "$rate_b" \
    "$(ms "$p50_m")" "$(ms "$p50_b")" "$(ms "$p99_m")" "$(ms "$p99_b")"
  echo "$rate_m $p99_m" >"$tmp/rows/$name.median"
}
row "floor (constant body)" floor
row "SQLite ranking reads" SQLite-reads
row "  uncached" SQLite-uncached
row "PostgreSQL ranking reads" PostgreSQL-reads
row "  uncached" PostgreSQL-uncached
row "floor, 1000 idle + 500 slow held" floor-loaded
row "SQLite reads, 1000 idle + 500 slow" SQLite-loaded
row "PostgreSQL reads, 1000 idle + 500 slow" PostgreSQL-loaded
echo "wrk -t$threads -c$conns -d${secs}s --latency after -d1s warm-up;" \
  "$(nproc) cores shared by wrk, the holder and the servers, unpinned"
echo "body of a 10-entry ranking: $(wc -c <"$tmp/body.json") bytes"
if [ -s "$tmp/errors" ]; then
  echo "errors:"
  cat "$tmp/errors"
fi

# Verified submissions of real games, with 1, 2 and all cores for the service's work.
cores=$(nproc)
verify_flag=--threads
if "$build/mikiwame-server" --help | grep -q -- --verifiers; then verify_flag=--verifiers; fi
echo
printf '%-44s %12s %10s  %s\n' "verified submissions (real games)" "ranked/s" "ranked" \
  "CPU ms a game: checkers + service + client = all (ceiling)"
declare -A per_core ceiling
# CPU seconds (user and system) of a process, or of the children of one.
cpu_of() { awk '{ t += $14 + $15 } END { printf "%.2f", t / 100 }' "$@" 2>/dev/null || echo 0; }
children_cpu() { cpu_of $(for c in $(pgrep -P "$1"); do echo "/proc/$c/stat"; done) /dev/null; }
for label in SQLite PostgreSQL; do
  for n in 1 2 "$cores"; do
    db=$tmp/real-$n.sqlite
    [ "$label" = PostgreSQL ] && db=$url
    start "$tmp/real-$label-$n.log" "$build/mikiwame-server" serve --listen 127.0.0.1:0 \
      --db "$db" "${held[@]}" --threads 64 --trusted-proxy 127.0.0.1 "$verify_flag" "$n"
    real_port=$port
    "$build/server_bench_real" record "$real_port" "$games" "$tmp/real-$label-$n.games"
    service0=$(cpu_of "/proc/$pid/stat")
    checkers0=$(children_cpu "$pid")
    TIMEFORMAT='%U %S'
    { time "$build/server_bench_real" send "$real_port" "$tmp/real-$label-$n.games" 64 1000 \
      >"$tmp/sent"; } 2>"$tmp/client-time"
    read -r sent ranked wall <"$tmp/sent"
    service1=$(cpu_of "/proc/$pid/stat")
    checkers1=$(children_cpu "$pid")
    rate=$(awk -v r="$ranked" -v w="$wall" 'BEGIN { printf "%.0f", r / w }')
    per_core[$label-$n]=$rate
    # Where each game's CPU went, and the rate this machine could reach were every core busy.
    read -r client_u client_s <"$tmp/client-time"
    split=$(awk -v c0="$checkers0" -v c1="$checkers1" -v s0="$service0" -v s1="$service1" \
      -v u="$client_u" -v k="$client_s" -v n="$sent" -v cores="$cores" 'BEGIN {
        c = (c1 - c0) * 1000 / n; s = (s1 - s0) * 1000 / n; l = (u + k) * 1000 / n; a = c + s + l
        printf "%.2f + %.2f + %.2f = %.2f (%.0f/s)", c, s, l, a, (a > 0 ? cores * 1000 / a : 0) }')
    ceiling[$label-$n]=$(echo "$split" | sed 's/.*(\([0-9]*\)\/s)/\1/')
    printf '%-44s %12s %10s  %s\n' "  $label, $verify_flag $n" "$rate" "$ranked/$sent" "$split"
    kill "$pid"
  done
done
read -r checked valid wall < <("$build/server_bench_real" verify "$tmp/real-SQLite-1.games")
one_core=$(awk -v c="$valid" -v w="$wall" 'BEGIN { printf "%.0f", c / w }')
printf '%-44s %12s %10s\n' "one core, in one process (server_bench_real)" "$one_core" \
  "$valid/$checked"
# mikiwame-verify on files, a process each.
mkdir "$tmp/files"
head -200 "$tmp/real-SQLite-1.games" | python3 -c '
import base64, json, sys
for i, line in enumerate(sys.stdin):
    body = json.loads(line.split(" ", 1)[1])
    open(sys.argv[1] + "/%d.replay" % i, "wb").write(base64.b64decode(body["replay"]))
' "$tmp/files"
t0=$(date +%s.%N)
ok=0
for f in "$tmp"/files/*.replay; do
  "$build/mikiwame-verify" "$f" >/dev/null && ok=$((ok + 1))
done
t1=$(date +%s.%N)
files=$(ls "$tmp"/files | wc -l)
printf '%-44s %12s %10s\n' "one core, mikiwame-verify a file a process" \
  "$(awk -v n="$ok" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", n / (b - a) }')" "$ok/$files"
echo "replays: $(awk '{ n += length($0) } END { printf "%.0f", n / NR }' "$tmp/real-SQLite-1.games")" \
  "bytes a result body on average; load average before $load_before," \
  "after $(cut -d' ' -f1-3 /proc/loadavg)"

# The goals, on the medians.
read -r floor_rate _ <"$tmp/rows/floor.median"
read -r floor_loaded _ <"$tmp/rows/floor-loaded.median"
verdict() { if awk "BEGIN { exit !($2) }"; then echo "met    $1"; else echo "MISSED $1"; fi; }
for label in SQLite PostgreSQL; do
  read -r rate p99 <"$tmp/rows/$label-reads.median"
  verdict "$label reads: at least 5000/s and half the floor's rate, p99 under 20 ms" \
    "$rate >= 5000 && $rate >= $floor_rate / 2 && $p99 < 20000"
  read -r rate p99 <"$tmp/rows/$label-loaded.median"
  verdict "$label reads under load: 90% of the floor under the same load, p99 under 20 ms" \
    "$rate >= 0.9 * $floor_loaded && $p99 < 20000"
done
for label in SQLite PostgreSQL; do
  for n in 1 2 "$cores"; do
    goal=$(awk -v n="$n" -v o="$one_core" 'BEGIN { printf "%.0f", 0.8 * n * o }')
    why=""
    if [ "${ceiling[$label-$n]:-0}" -gt 0 ] && [ "$goal" -gt "${ceiling[$label-$n]}" ]; then
      why=" (beyond this machine: its $cores cores, shared with the service and the client,"
      why+=" reach ${ceiling[$label-$n]}/s at most)"
    fi
    verdict "$label verified submissions with $verify_flag $n: 0.8 x $n x one core's rate, $goal/s$why" \
      "${per_core[$label-$n]} >= $goal"
  done
done
