#!/usr/bin/env bash
# Tests the Windows zip under Wine, against the Linux build of the same sources:
#   1. korvex-replay.exe's output is byte-identical to the Linux korvex-replay's, on the test
#      fixtures and on a long random session (spins, undo, tiles, expert, switches, views, new
#      game), every state and --final;
#   2. korvex.exe, a GUI program, answers --version and a wrong option on its standard streams,
#      and takes its fonts from a folder whose path has letters outside ASCII;
#   3. the Wine tests of the Linux build (label wine, tests/windows): korvex.exe's window on a
#      private Xvfb, clicked and reporting to a Linux korvex-statd, korvex-statd.exe storing the
#      Linux korvex's reports, the screen port reading another program's window
#      (korvex-screen-probe.exe, from test-programs beside the zip), and the table guard looking at
#      a table-like window that moves and is covered (korvex-guard-probe.exe, from there too).
#   bash scripts/windows/test.sh ZIP LINUX_BUILD_DIR
# Installs Wine when it is missing. Everything Wine writes goes to a temporary prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
zip=$(realpath "$1")
build=$(realpath "$2")

say() { echo "windows test: $*" >&2; }

missing=()
for p in wine wine64 fonts-wine; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  "$wineserver" -k 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cmake -E tar xf "$zip")
dist=$work/korvex
[ -f "$dist/korvex.exe" ] || { say "FAILED: the zip holds no korvex/korvex.exe"; exit 1; }

started=$SECONDS
timeout 300 "$wine" wineboot --init > /dev/null 2>&1
# The session wineboot began has no display; the tests begin their own.
timeout 60 "$wineserver" -w
say "Wine prefix made in $((SECONDS - started)) s"

# --- korvex-replay.exe against korvex-replay ---------------------------------------------------
# A long random session from a fixed seed: mostly spins, with every other command mixed in.
python3 - > "$work/random-session.txt" << 'EOF'
import random
rng = random.Random(20211704)
commands = ["undo", "new", "expert", "debug", "angry", "view spins", "view bets", "view bankroll", "view atoms"]
commands += ["tile %d" % k for k in range(1, 13)] + ["stopwin 2", "stopwin 4", "stopwin 10"]
for _ in range(3000):
    r = rng.random()
    print("spin %d" % rng.randrange(37) if r < 0.85 else rng.choice(commands))
EOF

compared=0
for script in "$root"/tests/app/fixtures/*.txt "$work/random-session.txt"; do
  for options in "" "--final"; do
    # shellcheck disable=SC2086 # options is one word or none
    "$build/tools/korvex-replay" $options < "$script" > "$work/linux.out"
    # shellcheck disable=SC2086
    timeout 600 "$wine" "$dist/korvex-replay.exe" $options < "$script" > "$work/windows.out"
    if ! cmp -s "$work/linux.out" "$work/windows.out"; then
      say "FAILED: korvex-replay.exe $options differs from korvex-replay on $(basename "$script"):"
      diff "$work/linux.out" "$work/windows.out" | head -n 20 >&2
      exit 1
    fi
    compared=$((compared + 1))
    say "korvex-replay.exe $options on $(basename "$script"): $(wc -l < "$work/linux.out") lines, $(wc -c < "$work/linux.out") bytes, identical"
  done
done
say "$compared replay outputs identical"

# --- korvex.exe's standard streams ----------------------------------------------------------------
# A GUI program: its answers reach the console or pipe it was started from, as on Linux (in text
# mode: lines end in CR LF, as Windows programs' do).
version=$(timeout 120 "$wine" "$dist/korvex.exe" --version | tr -d '\r')
expected=$("$build/src/app/korvex" --version)
[ "$version" = "$expected" ] || { say "FAILED: korvex.exe --version said '$version', not '$expected'"; exit 1; }
rc=0
timeout 120 "$wine" "$dist/korvex.exe" --no-such-option > /dev/null 2> "$work/usage.err" || rc=$?
if [ "$rc" -ne 2 ] || ! grep -q "^usage: korvex" "$work/usage.err"; then
  say "FAILED: korvex.exe --no-such-option ended with $rc and wrote: $(cat "$work/usage.err")"
  exit 1
fi
say "korvex.exe --version: '$version'; an unknown option: exit 2 and the usage on standard error"

# --- the fonts folder from a path with letters outside ASCII -----------------------------------------
# The font libraries open only plain-ASCII paths; korvex.exe reaches such a folder by its short name.
# Without a display it stops at the window, after it has taken its fonts (or said why not).
odd="$work/Körvex ñ"
mkdir -p "$odd"
cp -r "$dist" "$odd/"
rc=0
env -u DISPLAY timeout 120 "$wine" "$odd/korvex/korvex.exe" --server http://127.0.0.1:9 > /dev/null 2> "$work/odd.err" || rc=$?
if [ "$rc" -ne 1 ] || grep -qi "font" "$work/odd.err" || ! grep -q "cannot open the window" "$work/odd.err"; then
  say "FAILED: korvex.exe in '$odd' (exit $rc) wrote: $(cat "$work/odd.err")"
  exit 1
fi
say "korvex.exe in '$odd' took its fonts"

# --- the windows and the servers under Wine ----------------------------------------------------
# The screen port's probes come from the same Windows build, beside the zip (build.sh puts them there).
test_programs=$(dirname "$zip")/test-programs
for program in korvex-screen-probe korvex-guard-probe; do
  [ -f "$test_programs/$program.exe" ] || {
    say "FAILED: no $test_programs/$program.exe (scripts/windows/build.sh builds it beside the zip)"
    exit 1
  }
done
KORVEX_WINDOWS_DIST=$dist KORVEX_WINDOWS_TEST_PROGRAMS=$test_programs KORVEX_WINE=$wine KORVEX_WINESERVER=$wineserver \
  ctest --test-dir "$build" --output-on-failure -L wine
