#!/usr/bin/env bash
# The installed Korvex needs nothing from the source or build tree: installs the build into a
# temporary prefix, then checks every installed file and runs the installed programs from a
# folder of their own, with HOME and the XDG folders in the temporary folder too.
#   bash tests/install/install_test.sh BUILD_DIR FIXTURES_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
fixtures=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" > "$tmp/install.log"

for f in bin/korvex bin/korvex-replay bin/korvex-statd bin/korvex-backtest libexec/korvex/korvex-backtest-plot \
         share/applications/korvex.desktop \
         share/icons/hicolor/scalable/apps/korvex.svg \
         share/icons/hicolor/48x48/apps/korvex.png share/icons/hicolor/256x256/apps/korvex.png \
         share/man/man6/korvex.6.gz share/man/man1/korvex-replay.1.gz share/man/man1/korvex-statd.1.gz \
         share/man/man1/korvex-backtest.1.gz \
         lib/systemd/user/korvex-statd.service share/doc/korvex/copyright; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
grep -qx 'Categories=Game;' "$prefix/share/applications/korvex.desktop" || fail "the desktop entry is not in Game"
grep -qx 'Exec=korvex' "$prefix/share/applications/korvex.desktop" || fail "the desktop entry does not run korvex"
grep -qx "ExecStart=$prefix/bin/korvex-statd --port 8017" "$prefix/lib/systemd/user/korvex-statd.service" ||
  fail "the unit does not start the installed server"
for size in 16 32 48 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/korvex.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
done
zcat "$prefix/share/man/man1/korvex-replay.1.gz" | grep -q '^\.SH COMMANDS' || fail "korvex-replay's manual page"

# Nothing points back into the build tree.
for b in bin/korvex bin/korvex-replay bin/korvex-statd bin/korvex-backtest libexec/korvex/korvex-backtest-plot; do
  if readelf -d "$prefix/$b" | grep -q 'RPATH\|RUNPATH'; then fail "$b carries a run path"; fi
  if ldd "$prefix/$b" | grep -q "$build"; then fail "$b loads a library from the build tree"; fi
done

# Only what draws loads a drawing library: the replay and the back-test run without any. (ldd's
# list is read whole first: grep -q leaving a pipe early would fail it under pipefail.)
drawing='libcairo|libpango|libSDL2|libGL|libEGL|libepoxy|libX11|libxcb|libfontconfig|libfreetype'
for b in korvex-replay korvex-backtest korvex-statd; do
  loaded=$(ldd "$prefix/bin/$b")
  if grep -Eq "$drawing" <<< "$loaded"; then
    fail "$b loads drawing libraries: $(grep -Eo "$drawing" <<< "$loaded" | sort -u | tr '\n' ' ')"
  fi
done
loaded=$(ldd "$prefix/bin/korvex")
grep -q 'libcairo' <<< "$loaded" || fail "korvex does not load Cairo (the check above would see nothing)"

mkdir -p "$tmp/home" "$tmp/cwd"
cd "$tmp/cwd"
export HOME=$tmp/home XDG_STATE_HOME=$tmp/home/state XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config
unset DISPLAY WAYLAND_DISPLAY
version=$("$prefix/bin/korvex" --version) || fail "korvex --version"
[[ $version =~ ^korvex\ [0-9.]+$ ]] || fail "korvex --version said: $version"
"$prefix/bin/korvex-statd" --version | grep -q '^korvex-statd ' || fail "korvex-statd --version"
printf '17\n5\n17\n' > "$tmp/h.txt"
"$prefix/bin/korvex-backtest" "$tmp/h.txt" | grep -q '^total ' || fail "the installed korvex-backtest"
"$prefix/bin/korvex-backtest" "$tmp/h.txt" --plot "$tmp/h.png" > /dev/null || fail "the installed back-test's plot"
[ "$(head -c 8 "$tmp/h.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the plot is not a PNG"
final=$("$prefix/bin/korvex-replay" --final < "$fixtures/four_by_four.txt")
grep -q '"spins":\[17,5,17,34,2,34,25,17\]' <<< "$final" || fail "the installed korvex-replay: $final"
grep -q '"nums":\[17,25,34\]' <<< "$final" || fail "the installed korvex-replay's advice: $final"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "the programs wrote into the folder they ran in"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed Korvex works from $prefix"
