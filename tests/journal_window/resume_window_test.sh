#!/usr/bin/env bash
# A session in the real window killed mid-way and resumed: korvex under a private Xvfb, reporting
# to a korvex-statd of its own on a free port, HOME and the XDG folders in a temporary folder.
# Spins are clicked in with xdotool (each waits for its journal line), korvex is killed with
# SIGKILL, the journal replays to the same history and rows, and `korvex --resume` opens the
# window on that session and appends the next spin to the same journal.
#   bash resume_window_test.sh BUILD_DIR      (exit 77: skipped, no Xvfb or xdotool)
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in Xvfb xdotool jq; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
korvex=$build/src/app/korvex
replay=$build/tools/korvex-replay
points=$build/tools/korvex-window-points

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_STATE_HOME=$tmp/home/state XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config
mkdir -p "$HOME"
sessions=$XDG_STATE_HOME/korvex/sessions
die() {
  echo "FAIL: $*" >&2
  for f in "$tmp"/*.log; do echo "--- $f" >&2; cat "$f" >&2; done
  [ -d "$sessions" ] && for f in "$sessions"/*; do echo "--- $f" >&2; cat "$f" >&2; done
  exit 1
}

exec 3> "$tmp/display"
# -noreset: a server that resets when its last client leaves can lose a window that opens meanwhile.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset > "$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$tmp/display")

"$build/tools/korvex-statd/korvex-statd" --port 0 --db "$tmp/statd.db" 2> "$tmp/statd.log" &
pids+=($!)
port=
for _ in $(seq 200); do
  port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$tmp/statd.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || die "korvex-statd did not start"
server=http://127.0.0.1:$port

declare -A at
while read -r name x y; do at[$name]="$x $y"; done < <("$points" btnSpins pln17 pln5 pln17 pln34 btnSpins pln2 pln8)

window=
start() {
  "$korvex" --server "$server" "$@" > "$tmp/korvex.log" 2>&1 &
  pid=$!
  pids+=($pid)
  window=$(timeout 30 xdotool search --sync --name '^Korvex v' | head -n 1) || die "no korvex window"
}
journal() { ls "$sessions"/*.journal 2> /dev/null | head -n 1; }
lines() { local j; j=$(journal); [ -n "$j" ] && grep -cv '^#' "$j" || echo 0; }
click() {
  local scale x y
  eval "$(xdotool getwindowgeometry --shell "$window")"
  scale=$(awk -v w="$WIDTH" 'BEGIN { print w / 600 }')
  read -r x y <<< "${at[$1]}"
  xdotool mousemove --window "$window" "$(awk -v v="$x" -v k="$scale" 'BEGIN { printf "%d", v * k + 0.5 }')" \
    "$(awk -v v="$y" -v k="$scale" 'BEGIN { printf "%d", v * k + 0.5 }')" mousedown 1 sleep 0.15 mouseup 1
}
# Clicks `object` until the journal has one more input (the views stay shut until the server has
# answered, and the first frames may still be on their way).
input() {
  local before tries
  before=$(lines)
  for tries in $(seq 40); do
    click "$1"
    for _ in $(seq 10); do
      if [ "$(lines)" -gt "$before" ]; then
        # A tab slides its panel in for half a second; the next click waits for it.
        [[ $1 == btn* ]] && sleep 0.7
        return 0
      fi
      sleep 0.1
    done
  done
  die "clicking $1 left no line in the journal"
}

start
for o in btnSpins pln17 pln5 pln17 pln34 btnSpins pln2; do input "$o"; done
kill -9 "$pid"
wait "$pid" 2> /dev/null || true

file=$(journal)
[ "$(grep -v '^#' "$file" | tr '\n' ' ')" = "view spins spin 17 spin 5 spin 17 spin 34 view spins spin 2 " ] ||
  die "the journal after the kill"
state=$("$replay" --resume "$file" --final < /dev/null)
[ "$(jq -c .spins <<< "$state")" = "[17,5,17,34,2]" ] || die "the replayed history: $(jq -c .spins <<< "$state")"
[ "$(jq '.combos | length' <<< "$state")" = 5 ] || die "one row per spin"
expected=$(printf 'spin 17\nspin 5\nspin 17\nspin 34\nspin 2\n' | "$replay" --final | jq -c '[.spins, .combos, .ready, .stopwin, .angry, .expert]')
[ "$(jq -c '[.spins, .combos, .ready, .stopwin, .angry, .expert]' <<< "$state")" = "$expected" ] ||
  die "the replayed rows and switches"

start --resume
grep -q "^korvex: resumed $file (5 spins)$" "$tmp/korvex.log" || die "no resume line"
# The resumed session opens on the view its advice calls for; a click while the dashboard still
# slides away would land on it.
sleep 3
input pln8
kill -TERM "$pid"
wait "$pid" 2> /dev/null || true
[ "$(journal)" = "$file" ] || die "the resumed session wrote another journal"
grep -q '^# resumed ' "$file" || die "the resume left no comment"
[ "$(tail -n 1 "$file")" = "spin 8" ] || die "the next spin was not appended"
after=$("$replay" --resume --final < /dev/null)
[ "$(jq -c .spins <<< "$after")" = "[17,5,17,34,2,8]" ] || die "the history after the resume"
echo "a killed session resumes in the window and goes on"
