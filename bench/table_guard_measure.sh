#!/usr/bin/env bash
# The table guard's scores on real screenshots: a table page (tests/clicker/fixtures/table_page.html)
# in Chromium on a private 1920 × 1080 Xvfb, taken as calibrated, then shown with chips, a lit cell
# and a new result; moved by 1 to 5 pixels (window moved, page scrolled) and by hundreds; covered by
# another window over a third and over half of it; replaced by another page; and beside a second
# table. table_guard_scores prints checkTable's and findTable's answers and the measures for each.
# Measures only: a test never runs it. Needs chromium, Xvfb and ImageMagick's import.
#   bash bench/table_guard_measure.sh [BUILD_DIR] [KEEP_DIR]
# KEEP_DIR, when given, keeps the screenshots there.
set -euo pipefail
build=${1:-build}
keep=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
scores="$build/bench/table_guard_scores"
page="file://$here/tests/clicker/fixtures/table_page.html"
source "$(dirname "$0")/measure_support.sh"
measure_workspace

exec 4> "$work/displayfd"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 2> "$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/displayfd")

# open X Y W H FRAGMENT: a Chromium window of its own showing the page; its pid in $opened.
opened=
open() {
  local profile
  profile=$(mktemp -d "$work/profile.XXXX")
  chromium --no-sandbox --test-type --user-data-dir="$profile" --no-first-run --disable-gpu \
    --force-device-scale-factor=1 --hide-scrollbars --window-position="$1,$2" --window-size="$3,$4" \
    --app="$page#$5" > "$profile.log" 2>&1 &
  opened=$!
  pids+=($opened)
  sleep 4
}
close() { kill "$@" 2> /dev/null || true; wait "$@" 2> /dev/null || true; sleep 0.5; }
shot() { import -window root "$work/$1.png"; }

# The table's window and the page's layout (table_page.html): the grid's top-left corner at page
# (110, 140), cells 60 × 56; the buttons' centres on page row 452; the result box at page
# (806, 422), 96 × 68. The reference covers the calibrated points (zero's at page x 80, the grid's
# right edge at 830) grown by 24 pixels.
wx=200 wy=150 ww=1100 wh=700
rx=$((wx + 80 - 24)) ry=$((wy + 140 - 24)) rw=$((830 - 80 + 1 + 48)) rh=$((452 - 140 + 1 + 48))
box="$((wx + 806)) $((wy + 422)) 96 68"
pointer="$((wx + 110 + 5 * 60 + 30)) $((wy + 140 + 56 + 28))"  # over cell 17, where a chip went last
busy="chips=17,4,22,29,8,33,0,14,26,36,11,19&hl=14&result=29&tick=9"
busier="chips=1,2,3,5,7,9,12,15,17,18,20,21,23,24,25,27,28,30,31,32,34,35,36,0&hl=7&result=0&tick=14"

open $wx $wy $ww $wh "result=17"; shot ref; close $opened
open $wx $wy $ww $wh "$busy"; shot busy; close $opened
open $wx $wy $ww $wh "$busier"; shot busier; close $opened
for n in 1 2 3 5; do
  open $((wx + n)) $wy $ww $wh "$busy"; shot "right$n"; close $opened
  open $wx $wy $ww $wh "$busy&scroll=$n"; shot "scroll$n"; close $opened
done
open $((wx - 2)) $((wy + 3)) $ww $wh "$busy"; shot diagonal; close $opened
open $((wx + 450)) $((wy + 170)) $ww $wh "$busy"; shot far; close $opened
open $((wx - 180)) $((wy + 230)) $ww $wh "$busier"; shot farther; close $opened
# cover NAME X Y W H: the table with chips under another page's window at that rectangle.
cover() {
  open $wx $wy $ww $wh "$busy"
  local table=$opened
  open "$2" "$3" "$4" "$5" "other"
  shot "$1"
  close $opened $table
}
cover third-left $((rx - 40)) 100 $((40 + rw / 3)) 800
cover third-right $((rx + rw - rw / 3)) 100 $((rw / 3 + 100)) 800
cover third-top 100 $((ry - 40)) 1400 $((40 + rh / 3))
cover half-left $((rx - 40)) 100 $((40 + rw / 2)) 800
cover half-bottom 100 $((ry + rh - rh / 2)) 1400 $((rh / 2 + 200))
open $wx $wy $ww $wh "other"; shot other; close $opened
open 0 $wy 1920 $wh "twin&$busy"; shot twin; close $opened

names=(busy busier right1 scroll1 right2 scroll2 right3 scroll3 right5 scroll5 diagonal far farther
       third-left third-right third-top half-left half-bottom other twin)
args=()
for n in "${names[@]}"; do args+=("$n=$work/$n.png"); done
# The pointer where Korvex's last click left it.
"$scores" "$work/ref.png" $rx $ry $rw $rh $box $pointer "${args[@]}"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$work"/*.png "$keep"/
fi
