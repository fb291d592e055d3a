#!/usr/bin/env bash
# Part of check-package.sh, run in a private network namespace (unshare --net) with the package
# installed and HOME and the XDG folders in WORK: korvex from the system path, with nothing
# listening at its built-in address, starts /usr/bin/korvex-statd, whose log goes to the state
# folder; its first report is stored there (the views open); the server outlives korvex, and is
# stopped at the end.
#   unshare --net bash scripts/package-selfstart-check.sh WORK
set -euo pipefail
work=${1:?usage: package-selfstart-check.sh WORK}
fail() {
  echo "check-package: $*" >&2
  for f in "$work/korvex.log" "$XDG_STATE_HOME/korvex/korvex-statd.log"; do
    [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}
sessions() { curl -s --max-time 2 http://127.0.0.1:8017/kx/sessions; }

ip link set lo up
! sessions > /dev/null || fail "a server answers at 127.0.0.1:8017 inside the private namespace"

xvfb=
korvex=
statd=
cleanup() {
  [ -n "$korvex" ] && kill "$korvex" 2> /dev/null
  [ -n "$statd" ] && kill "$statd" 2> /dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  wait 2> /dev/null || true
}
trap cleanup EXIT
exec 3> "$work/display"
# -noreset: a server that resets when its last client leaves can lose a window that opens meanwhile.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

korvex > "$work/korvex.log" 2>&1 &
korvex=$!
timeout 30 xdotool search --sync --name "Korvex v" > /dev/null || fail "the installed korvex's window did not appear"
stored=
for _ in $(seq 300); do
  stored=$(sessions || true)
  grep -q '"reports":1' <<< "$stored" && break
  sleep 0.1
done
grep -q '"reports":1' <<< "$stored" || fail "no report reached a server at 127.0.0.1:8017: ${stored:-no answer}"
statd=$(sed -n 's|^korvex: started /usr/bin/korvex-statd on port 8017 (pid \([0-9]*\), .*|\1|p' "$work/korvex.log")
[ -n "$statd" ] || fail "korvex did not say it started /usr/bin/korvex-statd"
grep -q "listening on http://127.0.0.1:8017" "$XDG_STATE_HOME/korvex/korvex-statd.log" ||
  fail "the server's log is not in the state folder"
! grep -q "no statistics server answered" "$work/korvex.log" || fail "korvex's report found no server"

kill -TERM "$korvex"
status=0
wait "$korvex" || status=$?
korvex=
[ "$status" -eq 0 ] || fail "korvex ended with status $status on SIGTERM"
kill -0 "$statd" 2> /dev/null || fail "korvex-statd ended with korvex"
sessions > /dev/null || fail "korvex-statd stopped answering when korvex ended"
kill -TERM "$statd"
for _ in $(seq 50); do kill -0 "$statd" 2> /dev/null || break; sleep 0.1; done
! kill -0 "$statd" 2> /dev/null || fail "korvex-statd did not stop on SIGTERM"
statd=
echo "the installed korvex starts the packaged korvex-statd, which outlives it"
