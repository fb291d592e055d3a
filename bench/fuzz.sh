#!/usr/bin/env bash
# Runs one libFuzzer target for a while, starting from its committed seed corpus.
#   bash bench/fuzz.sh TARGET SECONDS [BUILD_DIR]
#   bash bench/fuzz.sh --build-all [BUILD_DIR]     builds every target, runs none
# TARGET: engine, glyphs, journal, replay, report, statd_routes or statd_socket. BUILD_DIR (default build-fuzz)
# is configured with clang++-14 and KORVEX_FUZZ=ON when it is not yet. New inputs the fuzzer
# finds go to BUILD_DIR/corpus/TARGET; a failing input is written to BUILD_DIR/crashes/ and the
# script fails. Keep a failing input as a fixture: copy it to tests/fuzz/regressions/TARGET/,
# where fuzz_corpus_tests runs it with the ordinary suite.
# A long run, for example ten minutes of each target:
#   for t in engine glyphs journal replay report statd_routes statd_socket; do bash bench/fuzz.sh $t 600; done
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --build-all ]; then
  target=
  build=${2:-build-fuzz}
else
  target=${1:?usage: bench/fuzz.sh TARGET SECONDS [BUILD_DIR]}
  seconds=${2:?usage: bench/fuzz.sh TARGET SECONDS [BUILD_DIR]}
  build=${3:-build-fuzz}
  [ -d "tests/fuzz/corpus/$target" ] || { echo "fuzz: no target named $target" >&2; exit 2; }
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  # -O1 with line tables only: quick to build, and a failure still names file and line.
  source scripts/build-options.sh
  configure_fast "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
        -DCMAKE_CXX_COMPILER=clang++-14 -DKORVEX_FUZZ=ON -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF >/dev/null
fi
if [ -z "$target" ]; then
  targets=()
  for dir in tests/fuzz/corpus/*/; do targets+=("fuzz_$(basename "$dir")"); done
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
  exit 0
fi
cmake --build "$build" -j "$(nproc)" --target "fuzz_$target" >/dev/null

work="$build/corpus/$target"
mkdir -p "$work" "$build/crashes"
seeds=("tests/fuzz/corpus/$target")
[ -d "tests/fuzz/regressions/$target" ] && seeds+=("tests/fuzz/regressions/$target")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# The caches of the font and text libraries live until exit: scripts/lsan.supp lists them.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
"$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$build/crashes/$target-" "$work" "${seeds[@]}" 2>"$build/fuzz_$target.log" || {
  status=$?
  tail -60 "$build/fuzz_$target.log" >&2
  echo "fuzz: $target failed; the input is in $build/crashes/" >&2
  exit "$status"
}
grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+[[:space:]]+DONE' "$build/fuzz_$target.log" |
  sed "s/^/fuzz $target: /"
