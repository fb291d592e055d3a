#!/usr/bin/env bash
# Builds Korvex and runs every test:
#   1. the full suite but the end-to-end tests in a normal build with warnings as errors, then the
#      statistics dashboard in headless Chromium (tests/dashboard/run.sh), then reading results off
#      a casino page Chromium draws at device scale 1, beside the sanitizer build of stage 2;
#   2. the full suite again under AddressSanitizer + UndefinedBehaviorSanitizer (leak detection
#      on), then the end-to-end tests (the real program under Xvfb) with the sanitizer build, several
#      at once: each has its own X server, statistics server and folders, and mostly waits;
#   3. the suites that start threads (engine, report, statd, backtest) under ThreadSanitizer;
#   4. each libFuzzer target for a short fixed time (bench/fuzz.sh), two at a time;
#   5. the Debian package: lintian, and on CI (as root) an install from the package, the programs
#      run from the system path, and the removal;
#   6. the Windows build: the zip (scripts/windows/build.sh) and its tests under Wine
#      (scripts/windows/test.sh). Its libraries are cross-built once and cached
#      (scripts/windows/build-deps.sh, 15 to 45 minutes); when they are not cached yet, that build
#      starts at once in the background at the lowest priority, so it uses what the stages before
#      leave of the processors.
# The Linux builds use Ninja, mold and line tables only (scripts/build-options.sh).
# Each stage prints its name and time as it ends; the last lines list them all and the total.
# KORVEX_FUZZ_SECONDS (default 12) sets the time per fuzz target; KORVEX_E2E_JOBS (default 5) how
# many end-to-end tests run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's time goes to standard error as it ends, and all of them are listed at the end.
stage_started=$SECONDS
stage_times=()
stage_done() {
  stage_times+=("$(printf '%-44s %5d s' "$1" $((SECONDS - stage_started)))")
  echo "test.sh: $1 took $((SECONDS - stage_started)) s" >&2
  stage_started=$SECONDS
}
deps_pid=
scale1_pid=
at_exit() {
  # A failed run leaves no background build behind (a new run goes on from where it stopped), nor
  # the browser tests that run beside the sanitizer build.
  [ -n "$deps_pid" ] && kill -- "-$deps_pid" 2> /dev/null
  [ -n "$scale1_pid" ] && kill -- "-$scale1_pid" 2> /dev/null
  printf "test.sh: stage times (%d s in all)\n" "$SECONDS" >&2
  printf "  %s\n" "${stage_times[@]}" >&2
}
trap at_exit EXIT

bash scripts/install-deps.sh test
stage_done "installing the build's packages"

deps_log=$(mktemp)
# Its own session is its own scheduling group, which the kernel shares the processors with as with
# any other group whatever its processes' nice values: the group itself takes the lowest priority.
setsid -w bash -c 'echo 19 > /proc/self/autogroup 2> /dev/null; exec nice -n 19 bash scripts/windows/build-deps.sh' \
  > "$deps_log.out" 2> "$deps_log" &
deps_pid=$!

jobs=$(nproc)
e2e_jobs=${KORVEX_E2E_JOBS:-5}
here=$(pwd)
source scripts/build-options.sh

configure_fast build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WERROR=ON
cmake --build build -j "$jobs"
stage_done "normal build"
# The end-to-end tests run once, with the sanitizer build (below): the plain program under Xvfb
# would find nothing the sanitized one misses.
ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e
stage_done "normal build's tests"
bash tests/dashboard/run.sh build
stage_done "dashboard in headless Chromium"
# Reading a casino page Chromium draws, at device scale 1, with the plain program (three faces, about
# 5 minutes each, all three at once). They mostly wait for the page and the clicker's ticks, so they
# run beside the sanitizer build, which is compiled at a lower priority in the same scheduling group:
# the compilers take what the tests leave, and the page's animations and the clicker keep their
# pace. Scale 1.5 runs with the sanitizer build below.
scale1_log=$(mktemp)
setsid ctest --test-dir build --output-on-failure -j 3 -L e2e -R 'BrowserReading.*_scale1( |$)' \
  > "$scale1_log" 2>&1 &
scale1_pid=$!

# Sanitizers stop at the first report; leaks kept by the system libraries' caches are listed in
# scripts/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Optimised (-O2), as the sanitizers' makers advise: at -O0 the window's end-to-end tests took over
# 13 minutes and passed their time-outs; at -O2 all of them take about 7.
configure_fast build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WERROR=ON -DKORVEX_SANITIZE=ON \
      -DKORVEX_BUILD_BENCH=OFF
nice -n 10 cmake --build build-asan -j "$jobs"
stage_done "ASan+UBSan build (beside reading at scale 1)"
scale1_status=0
wait "$scale1_pid" || scale1_status=$?
scale1_pid=
cat "$scale1_log"
stage_done "reading a Chromium page at scale 1 (the rest)"
if [ "$scale1_status" -ne 0 ]; then
  echo "test.sh: reading a Chromium page at scale 1 failed" >&2
  exit 1
fi
# The storm runs a smaller storm here: the sanitizer build is several times slower.
# The back-test's large random run (a statistical check, not a memory one) runs in the normal build only.
KORVEX_STORM_EVENTS=${KORVEX_STORM_EVENTS_ASAN:-5000} ctest --test-dir build-asan --output-on-failure -j "$jobs" \
  -LE e2e -E 'MonteCarlo.TheReturnPerChipOfARandomRunMatchesTheWheel'
# The end-to-end tests run the sanitizer build of korvex under Xvfb with ASan and UBSan on; leak
# detection is off there: allocations made by the X and Mesa libraries it loads are reported from
# modules already unloaded at exit, which no suppression can name.
stage_done "ASan+UBSan tests"
# They run several at once, more than there are processors: each mostly waits for its program's
# timers and animations, the casino page's caption or the clicker's 200 ms ticks. The longest start
# first (their COST), so the others run beside them: reading a page Chromium draws (three faces at
# scale 1.5, about 5 minutes each), then the clicker's (reading among them, about 5 minutes) and
# the look before clicking on the page Chromium draws (a minute and a half).
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$e2e_jobs" -L e2e \
  -E 'BrowserReading.*_scale1( |$)'
stage_done "ASan+UBSan end-to-end tests under Xvfb"
unset ASAN_OPTIONS LSAN_OPTIONS

# fontconfig and the tests' cpp-httplib (not built with TSan) race inside themselves:
# scripts/tsan.supp names them. The test of a signal during start-up is left out: the TSan runtime
# blocks signals while it starts the process, before main, so the test's "signals blocked" cue
# comes too early there.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp"
configure_fast build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_TSAN=ON -DKORVEX_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target engine_tests report_tests statd_tests statd_store_tests \
  statd_dashboard_tests korvex-statd backtest_tests korvex-backtest
stage_done "TSan build"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L 'engine|report|statd|backtest' \
  -E 'StatdBinary.ASignalDuringStartUpIsNotLost|MonteCarlo.TheReturnPerChipOfARandomRunMatchesTheWheel'
unset TSAN_OPTIONS
stage_done "TSan tests"

# The targets are built in one go (both processors busy), then run two at a time: each fuzzer is
# one process on one processor.
fuzz_targets=(engine glyphs journal replay report statd_routes statd_socket)
bash bench/fuzz.sh --build-all build-fuzz
fuzz_pids=()
for target in "${fuzz_targets[@]}"; do
  bash bench/fuzz.sh "$target" "${KORVEX_FUZZ_SECONDS:-12}" build-fuzz &
  fuzz_pids+=($!)
  if [ ${#fuzz_pids[@]} -ge "$jobs" ]; then
    wait "${fuzz_pids[0]}"
    fuzz_pids=("${fuzz_pids[@]:1}")
  fi
done
for pid in "${fuzz_pids[@]}"; do wait "$pid"; done
stage_done "fuzz build and runs"

# The Debian package: lintian, and on CI (as root) an install from the package, the programs run
# from the system path, and the removal.
if [ "${CI:-}" = true ] || [ "$(id -u)" -eq 0 ]; then
  bash scripts/check-package.sh build --install
else
  bash scripts/check-package.sh build
fi
stage_done "Debian package"

# The Windows build: its libraries (started at the beginning), the zip, and the tests under Wine.
if ! wait "$deps_pid"; then
  echo "test.sh: the Windows libraries did not build:" >&2
  cat "$deps_log" >&2
  exit 1
fi
grep -E '^build-deps: .* s( |$)' "$deps_log" >&2 || true
rm -f "$deps_log" "$deps_log.out"
deps_pid=
stage_done "Windows libraries (rest of the background build)"
zip=$(bash scripts/windows/build.sh | tail -n 1)
stage_done "Windows build and zip"
bash scripts/windows/test.sh "$zip" build
stage_done "Windows tests under Wine"
