#!/usr/bin/env bash
# Measured run of korvex-statd: starts it on a free loopback port with a fresh database, sends the
# load (8 clients, 2,000 reports), prints throughput, the server's resident memory and the number of
# stored reports, then stops it with SIGTERM.
#   bash bench/statd_measure.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
statd="$build/tools/korvex-statd/korvex-statd"
load="$build/bench/statd_load"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$statd" --port 0 --db "$work/stat.db" 2> "$work/log" &
pid=$!
for _ in $(seq 100); do grep -q listening "$work/log" && break; sleep 0.05; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/log")
rss() { awk -v k="$1:" '$1 == k {print $2 " kB"}' "/proc/$pid/status"; }
echo "idle:   VmRSS $(rss VmRSS)"
"$load" "$port" 8 2000
echo "loaded: VmRSS $(rss VmRSS), peak VmHWM $(rss VmHWM)"
kill -TERM "$pid"
wait "$pid"
if command -v sqlite3 > /dev/null; then
  echo "stored: $(sqlite3 "$work/stat.db" 'SELECT COUNT(*) FROM reports') reports"
fi
