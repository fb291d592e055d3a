#!/usr/bin/env bash
# Starts korvex-statd in the background on 127.0.0.1:8017 unless a server already answers there,
# and waits until it accepts reports. For the run command next to the program's own start.
#   bash tools/korvex-statd/ensure-running.sh [BUILD_DIR] [DB_FILE]
# Without DB_FILE the server keeps its database where it always does:
# $XDG_DATA_HOME/korvex/korvex-stat.db (default ~/.local/share/korvex/korvex-stat.db).
set -euo pipefail
build=${1:-build}
db=${2:-}
url=http://127.0.0.1:8017/kx/sessions
log=$build/korvex-statd.log

answers() { curl -s -o /dev/null --max-time 1 "$url"; }

if answers; then
  echo "korvex-statd: already running on 127.0.0.1:8017"
  exit 0
fi
args=(--port 8017)
[ -n "$db" ] && args+=(--db "$db")
nohup "$build/tools/korvex-statd/korvex-statd" "${args[@]}" > "$log" 2>&1 &
pid=$!
for _ in $(seq 50); do
  if answers; then
    where=$(sed -n 's/.*, database //p' "$log" | head -n 1)
    echo "korvex-statd: started (pid $pid, database ${where:-?}, log $log)"
    exit 0
  fi
  sleep 0.1
done
echo "korvex-statd: did not start; see $log" >&2
exit 1
