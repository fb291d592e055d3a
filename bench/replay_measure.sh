#!/usr/bin/env bash
# Measured runs of korvex-replay --final over long generated sessions: 50,000 and 100,000 spins
# with all ten atoms on, and 10,000 spins with expert mode on. Prints the wall time, the user time
# and the peak resident memory of each run, and the ratio of the two all-atom runs (the cost of a
# session should grow linearly with its length).
#   bash bench/replay_measure.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
replay="$build/tools/korvex-replay"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A session script: the four atoms the program starts without switched on, expert mode when asked,
# then `spins` random spins (fixed seed, so every run replays the same session).
session() {
  local spins=$1 expert=$2
  {
    for tile in 5 7 8 9; do echo "tile $tile"; done
    if [ "$expert" = 1 ]; then echo "expert"; fi
    awk -v n="$spins" 'BEGIN { srand(2026); for (i = 0; i < n; ++i) print "spin " int(rand() * 37) }'
  } > "$work/session-$spins-$expert.txt"
}

run() {
  local spins=$1 expert=$2 label=$3
  session "$spins" "$expert"
  /usr/bin/time -f "%e %U %M" -o "$work/time" "$replay" --final < "$work/session-$spins-$expert.txt" > "$work/out"
  read -r wall user rss < "$work/time"
  printf '%-32s wall %7.2f s  user %7.2f s  max RSS %7.1f MB\n' "$label" "$wall" "$user" "$(echo "$rss / 1024" | bc -l)"
  echo "$wall" > "$work/wall-$spins-$expert"
}

run 50000 0 "50,000 spins, all ten atoms"
run 100000 0 "100,000 spins, all ten atoms"
run 10000 1 "10,000 spins, expert mode on"
echo "100,000 / 50,000 spins: $(echo "$(cat "$work/wall-100000-0") / $(cat "$work/wall-50000-0")" | bc -l | cut -c1-4)x"
