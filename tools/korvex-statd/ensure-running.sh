#!/usr/bin/env bash
# Starts korvex-statd in the background on 127.0.0.1:8017 unless a server already answers there,
# and waits until it accepts reports. For the run command next to the program's own start.
#   bash tools/korvex-statd/ensure-running.sh [BUILD_DIR] [DB_FILE]
set -euo pipefail
build=${1:-build}
db=${2:-$build/korvex-stat.db}
url=http://127.0.0.1:8017/kx/sessions

answers() { curl -s -o /dev/null --max-time 1 "$url"; }

if answers; then
  echo "korvex-statd: already running on 127.0.0.1:8017"
  exit 0
fi
nohup "$build/tools/korvex-statd/korvex-statd" --port 8017 --db "$db" > "$build/korvex-statd.log" 2>&1 &
for _ in $(seq 50); do
  if answers; then
    echo "korvex-statd: started (pid $!, database $db, log $build/korvex-statd.log)"
    exit 0
  fi
  sleep 0.1
done
echo "korvex-statd: did not start; see $build/korvex-statd.log" >&2
exit 1
