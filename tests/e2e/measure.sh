#!/usr/bin/env bash
# A measured run of the real program under its own Xvfb with Mesa's software renderer: time from
# start to the first frame, frame times (the steady frames of the idle window, where only the
# mascot drifts, and full redraws), CPU use while idle and resident memory. Not a test: it prints
# figures.
#   bash tests/e2e/measure.sh [BUILD_DIR] [IDLE_SECONDS]
set -euo pipefail
build=${1:-build}
idle=${2:-10}
korvex="$build/src/app/korvex"
[ -x "$korvex" ] || { echo "measure: $korvex is not built" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "measure: Xvfb is not installed" >&2; exit 1; }

out=$(mktemp -d)
exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$out"' EXIT
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
display=":$(head -1 "$out/display")"

# A statistics server of its own on a free port, and the program's folders in the temporary one:
# the measurement never touches the player's server, port or files.
statd="$build/tools/korvex-statd/korvex-statd"
[ -x "$statd" ] || { echo "measure: $statd is not built" >&2; exit 1; }
"$statd" --port 0 --db "$out/statd.db" >"$out/statd.log" 2>&1 &
statd_pid=$!
trap 'kill $xvfb $statd_pid 2>/dev/null || true; rm -rf "$out"' EXIT
for _ in $(seq 100); do grep -q 'listening on' "$out/statd.log" 2>/dev/null && break; sleep 0.1; done
server=$(sed -n 's/.*listening on \(http:[^,]*\),.*/\1/p' "$out/statd.log" | head -n 1)
[ -n "$server" ] || { echo "measure: korvex-statd did not start: $(cat "$out/statd.log")" >&2; exit 1; }
for d in cache config data state; do mkdir -p "$out/xdg/$d"; done

DISPLAY=$display XDG_CACHE_HOME=$out/xdg/cache XDG_CONFIG_HOME=$out/xdg/config XDG_DATA_HOME=$out/xdg/data \
  XDG_STATE_HOME=$out/xdg/state "$korvex" --measure --server "$server" >"$out/korvex.out" 2>&1 &
pid=$!
sleep 5  # the opening animations (mascot entrance, letter turn) end within 2.5 s

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
a=$(ticks)
sleep "$idle"
b=$(ticks)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" || true

cat "$out/korvex.out"
awk -v a="$a" -v b="$b" -v hz="$hz" -v s="$idle" -v rss="$rss" 'BEGIN {
  printf "idle CPU over %d s: %.1f %% of one core\n", s, (b - a) * 100 / hz / s
  printf "resident memory while idle: %.1f MB\n", rss / 1024
}'
