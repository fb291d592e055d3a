#!/usr/bin/env bash
# Measured runs of korvex-backtest: a back-test of one 100,000-spin history, and a Monte-Carlo run of
# SESSIONS sessions × SPINS spins (default 10,000 × 1,000) on 1 and on 2 threads, with the speed-up.
#   bash bench/backtest_measure.sh [BUILD_DIR] [SESSIONS] [SPINS]
set -euo pipefail
build=${1:-build}
sessions=${2:-10000}
spins=${3:-1000}
tool="$build/tools/korvex-backtest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 -c "import random; random.seed(17); print('\n'.join(str(random.randrange(37)) for _ in range(100000)))" \
  > "$work/history.txt"

seconds() { /usr/bin/time -f "%e %M" "$@" 2> "$work/time" > "$work/out"; tail -n 1 "$work/time"; }

read -r t rss < <(seconds "$tool" "$work/history.txt")
echo "back-test of 100,000 spins: ${t} s, peak resident ${rss} kB"
read -r t1 rss1 < <(seconds "$tool" --monte-carlo "$sessions" --spins "$spins" --jobs 1)
echo "Monte-Carlo ${sessions} x ${spins}, 1 job: ${t1} s, peak resident ${rss1} kB"
read -r t2 rss2 < <(seconds "$tool" --monte-carlo "$sessions" --spins "$spins" --jobs 2)
echo "Monte-Carlo ${sessions} x ${spins}, 2 jobs: ${t2} s, peak resident ${rss2} kB"
python3 -c "print('speed-up from 1 to 2 jobs: %.2fx' % ($t1 / $t2))"
cat "$work/out"
