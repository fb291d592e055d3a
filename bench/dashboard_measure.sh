#!/usr/bin/env bash
# The dashboard's answers with many stored sessions: fills a SQLite file, then a PostgreSQL
# database of a server of its own (fsync off while filling: the reads are measured), each with
# SESSIONS sessions of SPINS spins, starts korvex-statd on it and times each API request over HTTP,
# RUNS times: the median and the slowest. The PostgreSQL database is vacuumed after the fill, as
# autovacuum would. Measures only: a test never runs it.
#   bash bench/dashboard_measure.sh [BUILD_DIR] [SESSIONS=100000] [SPINS=200] [RUNS=15]
set -euo pipefail
build=${1:-build}
sessions=${2:-100000}
spins=${3:-200}
runs=${4:-15}
statd="$build/tools/korvex-statd/korvex-statd"
fill="$build/bench/dashboard_fill"
source "$(dirname "$0")/measure_support.sh"
measure_workspace

# measure NAME DB [SETTLE_COMMAND...]: fills the store, runs the command, then times the requests
# against a korvex-statd on it.
measure() {
  echo "== $1: $sessions sessions of $spins spins"
  "$fill" "$2" "$sessions" "$spins"
  [ $# -gt 2 ] && "${@:3}"
  "$statd" --port 0 --db "$2" 2> "$work/$1.log" &
  pids+=($!)
  local port=
  for _ in $(seq 200); do
    port=$(sed -n '1s/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/$1.log")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "korvex-statd did not start: $(cat "$work/$1.log")" >&2; exit 1; }
  local base="http://127.0.0.1:$port"
  for path in "/api/sessions" "/api/sessions?page=1000&sort=-final" "/api/sessions?page=2000&sort=spins" \
              "/api/wheel" "/api/sessions/B1050000"; do
    curl -sf -o /dev/null "$base$path"  # once to warm the caches
    for _ in $(seq "$runs"); do curl -sf -o /dev/null -w '%{time_total}\n' "$base$path"; done |
      sort -n | awk -v p="$path" '{ t[NR] = $1 } END { printf "  %-40s median %6.1f ms   slowest %6.1f ms\n", p, t[int((NR + 1) / 2)] * 1000, t[NR] * 1000 }'
  done
  kill -TERM "${pids[-1]}"
  wait "${pids[-1]}" || true
}

measure SQLite "$work/stat.db"
echo "  file: $(du -m "$work/stat.db" | cut -f1) MB"
if start_scratch_postgres "$work" "-c fsync=off -c synchronous_commit=off"; then
  # As autovacuum does within a minute of a bulk load: without it the index-only scans of the
  # table's pages still visit the table.
  measure PostgreSQL "$db" as_pg "$pg_bin/psql" -h 127.0.0.1 -p "$pg_port" -U postgres -q -c "VACUUM ANALYZE" korvex
else
  echo "== PostgreSQL: not installed, skipped"
fi
