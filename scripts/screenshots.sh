#!/usr/bin/env bash
# Makes the README's screenshots from the real program: korvex under a private Xvfb, reporting to
# a korvex-statd of its own on a free port, its XDG folders in a temporary folder. The clicks of a
# first session go to the window with xdotool (held as a person holds them; a click fires on the
# release) at the points korvex-window-points works out on a headless twin; `import` takes each
# view. Writes docs/screenshots/{spins,bets,bankroll,atoms,calibration}.png.
#   bash scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=docs/screenshots
for tool in Xvfb xdotool import; do
  command -v "$tool" > /dev/null || { echo "screenshots: $tool is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done
cmake --build "$build" -j 2 --target korvex korvex-statd korvex-window-points > /dev/null

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_STATE_HOME=$tmp/home/state XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config
mkdir -p "$HOME"

exec 3> "$tmp/display"
# -noreset: a server that resets when its last client leaves can lose a window that opens meanwhile.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset > "$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$tmp/display")

"$build/tools/korvex-statd/korvex-statd" --port 0 --db "$tmp/statd.db" 2> "$tmp/statd.log" &
pids+=($!)
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$tmp/statd.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "screenshots: korvex-statd did not start" >&2; cat "$tmp/statd.log" >&2; exit 1; }

"$build/src/app/korvex" --server "http://127.0.0.1:$port" > "$tmp/korvex.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --name '^Korvex v' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
scale=$(awk -v w="$WIDTH" 'BEGIN { print w / 600 }')
sleep 4  # the views open once the server has answered; the opening animations end

# The session: "@name" takes a screenshot, anything else is an object to click.
steps=(btnSpins pln17 pln5 pln17 pln34 btnSpins pln2 pln34 btnSpins pln25 @spins
       pln17 @bets btnBankroll @bankroll btnAtoms @atoms KXP_logo @calibration)
objects=()
for s in "${steps[@]}"; do [[ $s == @* ]] || objects+=("$s"); done
mapfile -t points < <("$build/tools/korvex-window-points" "${objects[@]}")

mkdir -p "$out"
i=0
for s in "${steps[@]}"; do
  if [[ $s == @* ]]; then
    sleep 1.5
    import -window "$window" "$out/${s#@}.png"
    echo "screenshots: $out/${s#@}.png"
    continue
  fi
  read -r name x y <<< "${points[$i]}"
  i=$((i + 1))
  [ "$name" = "$s" ] || { echo "screenshots: expected a point for $s, got $name" >&2; exit 1; }
  sx=$(awk -v v="$x" -v k="$scale" 'BEGIN { printf "%d", v * k + 0.5 }')
  sy=$(awk -v v="$y" -v k="$scale" 'BEGIN { printf "%d", v * k + 0.5 }')
  xdotool mousemove --window "$window" "$sx" "$sy" mousedown 1 sleep 0.15 mouseup 1
  sleep 1.2
done
