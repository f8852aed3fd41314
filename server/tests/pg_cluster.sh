#!/usr/bin/env bash
# A throw-away PostgreSQL for the tests: a cluster in a temporary folder, listening on a Unix
# socket only, run as an ordinary user (postgres when started by root, as initdb refuses root).
#   pg_cluster.sh init        create a cluster in a new folder and start it; prints the folder
#                             and the connection URL on one line
#   pg_cluster.sh start DIR   start it again
#   pg_cluster.sh stop DIR    stop it (fast: open connections are cut)
#   pg_cluster.sh destroy DIR stop it and remove the folder
set -euo pipefail
cmd=$1
dir=${2:-}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$cmd" in
  init)
    dir=$(mktemp -d "${TMPDIR:-/tmp}/mikiwame-pg.XXXXXX")
    if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
    as_owner "$bin/initdb" -D "$dir/data" -A trust -U mk >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -o "-k $dir -c listen_addresses='' -c fsync=on" \
      -l "$dir/log" -w start >/dev/null
    echo "$dir postgresql:///postgres?host=$dir&user=mk"
    ;;
  start)
    as_owner "$bin/pg_ctl" -D "$dir/data" -o "-k $dir -c listen_addresses=''" -l "$dir/log" \
      -w start >/dev/null
    ;;
  stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  destroy)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 init | start|stop|destroy DIR" >&2
    exit 2
    ;;
esac
