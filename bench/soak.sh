#!/usr/bin/env bash
# Soak of the real window: korvex under its own Xvfb, clicked at random points of its window at a
# human pace for CLICK_MINUTES, then left alone for IDLE_MINUTES. Every minute it writes one line
# of figures (resident memory, CPU over the minute, clicks so far); at the end it checks that the
# program is still alive, that resident memory grew by less than 10 % after the first minute and
# prints the idle CPU. Not a test (it takes an hour by default): a measured run.
#   bash bench/soak.sh [BUILD_DIR] [CLICK_MINUTES] [IDLE_MINUTES] [SEED]
# A Release build is what the player runs:
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_TESTS=OFF \
#         -DKORVEX_BUILD_BENCH=OFF && cmake --build build-release -j2 --target korvex korvex-statd
#   nohup bash bench/soak.sh build-release 30 30 > /tmp/korvex-soak.txt 2>&1 &
# Exit status: 0 when every check holds, 1 otherwise.
set -euo pipefail
build=${1:-build}
click_minutes=${2:-30}
idle_minutes=${3:-30}
seed=${4:-1}
korvex="$build/src/app/korvex"
statd="$build/tools/korvex-statd/korvex-statd"
for f in "$korvex" "$statd"; do [ -x "$f" ] || { echo "soak: $f is not built" >&2; exit 1; }; done
for t in Xvfb xdotool; do command -v "$t" >/dev/null || { echo "soak: $t is not installed" >&2; exit 1; }; done

out=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT

# Its own statistics server on a free port and a database of its own.
"$statd" --port 0 --db "$out/stat.db" 2>"$out/statd.err" &
pids+=($!)
for _ in $(seq 100); do grep -q 'listening on' "$out/statd.err" 2>/dev/null && break; sleep 0.1; done
url=$(sed -n '1s/.*listening on \(http:\/\/[0-9.]*:[0-9]*\),.*/\1/p' "$out/statd.err")
[ -n "$url" ] || { echo "soak: korvex-statd did not start: $(cat "$out/statd.err")" >&2; exit 1; }

exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$out/display")"

"$korvex" --server "$url" >"$out/korvex.log" 2>&1 &
pid=$!
pids+=("$pid")
window=""
for _ in $(seq 200); do
  window=$(xdotool search --name 'Korvex' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "soak: the korvex window did not appear: $(cat "$out/korvex.log")" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
width=$WIDTH
height=$HEIGHT
echo "soak: korvex pid $pid, window ${width}x${height}, server $url, ${click_minutes} min of clicks then ${idle_minutes} min idle, seed $seed"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
alive() { kill -0 "$pid" 2>/dev/null; }

RANDOM=$seed
clicks=0
failed=0
baseline=""
idle_cpu=""
minute=0
total=$((click_minutes + idle_minutes))
while [ "$minute" -lt "$total" ]; do
  minute=$((minute + 1))
  a=$(ticks)
  end=$((SECONDS + 60))
  if [ "$minute" -le "$click_minutes" ]; then
    # A person's pace: a click every 0.4 to 2 s, held 0.15 s, anywhere in the client area (the
    # cells, tabs, round buttons, tiles, switches and the logo cover most of it).
    while [ "$SECONDS" -lt "$end" ]; do
      x=$((RANDOM % width))
      y=$((RANDOM % height))
      xdotool mousemove --window "$window" "$x" "$y" mousedown 1 sleep 0.15 mouseup 1 2>/dev/null || true
      clicks=$((clicks + 1))
      alive || break
      sleep "$(awk -v r=$RANDOM 'BEGIN {printf "%.2f", 0.4 + (r % 160) / 100}')"
    done
    phase=clicks
  else
    while [ "$SECONDS" -lt "$end" ] && alive; do sleep 1; done
    phase=idle
  fi
  if ! alive; then
    echo "soak: korvex ended in minute $minute; its log:"
    cat "$out/korvex.log"
    failed=1
    break
  fi
  b=$(ticks)
  rss=$(rss_kb)
  cpu=$(awk -v a="$a" -v b="$b" -v hz="$hz" 'BEGIN {printf "%.1f", (b - a) * 100 / hz / 60}')
  [ "$minute" -eq 1 ] && baseline=$rss
  [ "$phase" = idle ] && idle_cpu=$cpu
  echo "minute $minute ($phase): rss $((rss / 1024)) MB ($rss kB), cpu $cpu % of a core, clicks $clicks"
done

if [ "$failed" -eq 0 ]; then
  rss=$(rss_kb)
  growth=$(awk -v a="$baseline" -v b="$rss" 'BEGIN {printf "%.1f", (b - a) * 100 / a}')
  echo "soak: resident memory after minute 1: $baseline kB, at the end: $rss kB (growth $growth %)"
  [ -n "$idle_cpu" ] && echo "soak: CPU over the last idle minute: $idle_cpu % of a core"
  if awk -v g="$growth" 'BEGIN {exit !(g >= 10)}'; then
    echo "soak: FAILED: memory grew by $growth % (limit 10 %)"
    failed=1
  fi
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  kill -TERM "${pids[0]}"
  wait "${pids[0]}" 2>/dev/null || true
  tail -1 "$out/statd.err"
fi
[ "$failed" -eq 0 ] && echo "soak: passed" || echo "soak: FAILED"
exit "$failed"
