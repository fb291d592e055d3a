#!/usr/bin/env bash
# Measured runs of korvex-statd, each on free loopback ports with fresh databases:
#   SQLite:      one server; 8 and 16 clients posting reports, each with a connection per report
#                and with kept connections; a burst of 96 connections
#   PostgreSQL:  a server of its own (initdb and pg_ctl in a temporary folder, fsync on, as the
#                unprivileged postgres user when run as root); one korvex-statd, then two on the
#                same database with the clients spread over both; the same loads and burst
# Prints reports per second, the burst's worst wait, the servers' resident memory and the rows
# stored. Measures only: a test never runs it.
#   bash bench/statd_measure.sh [BUILD_DIR] [REPORTS=4000]
set -euo pipefail
build=${1:-build}
reports=${2:-4000}
statd="$build/tools/korvex-statd/korvex-statd"
load="$build/bench/statd_load"
source "$(dirname "$0")/measure_support.sh"
measure_workspace

rss() { awk '$1 == "VmRSS:" {print $2 " kB"}' "/proc/$1/status"; }

# start_statd LOG DB: a korvex-statd on a free port; sets $port and adds its pid to $pids.
start_statd() {
  "$statd" --port 0 --db "$2" 2> "$1" &
  pids+=($!)
  for _ in $(seq 200); do grep -q listening "$1" && break; sleep 0.05; done
  port=$(sed -n '1s/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$1")
  [ -n "$port" ] || { echo "korvex-statd did not start: $(cat "$1")" >&2; exit 1; }
}

# A connection per report (players' programs) and kept connections (a proxy in front).
loads() {
  local ports=$1
  for keep in 0 1; do
    KEEP_ALIVE=$keep "$load" "$ports" 8 "$reports"
    KEEP_ALIVE=$keep "$load" "$ports" 16 "$reports"
  done
  "$load" --burst 96 "$ports"
}

echo "== SQLite"
start_statd "$work/sqlite.log" "$work/stat.db"
sqlite_pid=${pids[-1]}
echo "idle: VmRSS $(rss "$sqlite_pid")"
loads "$port"
echo "loaded: VmRSS $(rss "$sqlite_pid")"
kill -TERM "$sqlite_pid"
wait "$sqlite_pid" || true
tail -n 1 "$work/sqlite.log"

if ! start_scratch_postgres "$work"; then
  echo "== PostgreSQL: not installed, skipped"
  exit 0
fi

echo "== PostgreSQL, one korvex-statd"
start_statd "$work/pg1.log" "$db"
first=$port first_pid=${pids[-1]}
loads "$first"
echo "loaded: VmRSS $(rss "$first_pid")"

echo "== PostgreSQL, two korvex-statd on the same database"
start_statd "$work/pg2.log" "$db"
second=$port second_pid=${pids[-1]}
loads "$first,$second"
echo "loaded: VmRSS $(rss "$first_pid"), $(rss "$second_pid")"
echo "stored: $(as_pg "$pg_bin/psql" -h 127.0.0.1 -p "$pg_port" -U postgres -At -c 'SELECT COUNT(*) FROM reports' korvex) rows"
