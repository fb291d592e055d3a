#!/usr/bin/env bash
# The deploy guide's commands, run as written but for the places: the token made with the guide's
# command into a temporary folder instead of /etc/korvex (without sudo), a korvex-statd bound to
# 127.0.0.2 (standing for a team server's network address) on a free port, and the guide's curl
# smoke test sent to it. Twenty tokens made the guide's way each open the dashboard pasted into
# the address as they are.
#   bash deploy_guide_test.sh KORVEX_STATD_BINARY GUIDE.md
set -euo pipefail
statd=$1
guide=$2
command -v curl > /dev/null || { echo "curl is not installed: skipped"; exit 77; }

tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
die() {
  echo "FAIL: $*" >&2
  [ -f "$tmp/statd.log" ] && cat "$tmp/statd.log" >&2
  exit 1
}

# The guide's lines for the token: the folder, then the token itself.
token_lines=$(grep -E '^sudo (mkdir -p /etc/korvex|sh -c .*dashboard-token)' "$guide") ||
  die "the guide has no commands that make the token"
[ "$(wc -l <<< "$token_lines")" -eq 2 ] || die "expected two token commands in the guide, found: $token_lines"
here_lines=$(sed -e "s|/etc/korvex|$tmp/etc-korvex|g" -e 's/^sudo //' <<< "$token_lines")
bash -c "$here_lines"
token_file=$tmp/etc-korvex/dashboard-token
[ -s "$token_file" ] || die "the guide's commands made no token file"

"$statd" --port 0 --bind 127.0.0.2 --db "$tmp/stat.db" --dashboard-token-file "$token_file" 2> "$tmp/statd.log" &
pid=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.2:\([0-9]*\),.*/\1/p' "$tmp/statd.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || die "korvex-statd did not start"

# The smoke test: the block of curl lines after "Once a server runs", its host made ours and the
# token read from our file.
smoke=$(awk '/^Once a server runs/ { on = 1 } on && /^```sh$/ { inside = 1; next } inside && /^```$/ { exit }
             inside { print }' "$guide")
[ -n "$smoke" ] || die "the guide has no smoke test"
smoke=$(sed -e "s|10\.0\.0\.11:8017|127.0.0.2:$port|g" -e "s|sudo cat /etc/korvex/dashboard-token|cat $token_file|g" <<< "$smoke")
out=$(bash -c "$smoke") || die "the smoke test failed: $out"
version=$(sed -n 1p <<< "$out")
[ "$version" = "v 17.4.2021-Qm7tW2p" ] || die "the report was answered '$version', not the version: $out"
[ "$(sed -n 2p <<< "$out")" = 401 ] || die "the session list answered without the token: $out"
grep -q '"id":"smoke-test"' <<< "$(sed -n 3p <<< "$out")" || die "the session list with the token lacks the report: $out"

# Tokens the guide's way, pasted raw: + / and = pass.
pasted=0
for i in $(seq 20); do
  head -c 24 /dev/urandom | base64 > "$token_file.$i"
  token=$(cat "$token_file.$i")
  kill "$pid" && wait "$pid" 2> /dev/null || true
  pid=
  # Each start logs to a file of its own: the shell truncates a shared one only once the new
  # process is forked, and the old "listening on" line could answer the wait below.
  log=$tmp/statd.$i.log
  "$statd" --port "$port" --bind 127.0.0.2 --db "$tmp/stat.db" --dashboard-token-file "$token_file.$i" 2> "$log" &
  pid=$!
  for _ in $(seq 200); do grep -q "listening on" "$log" 2> /dev/null && break; sleep 0.05; done
  grep -q "listening on" "$log" || { cp "$log" "$tmp/statd.log"; die "korvex-statd did not start again with token $i"; }
  status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.2:$port/?token=$token") ||
    die "token $i: the dashboard did not answer (curl: $status)"
  [ "$status" = 303 ] || die "token $i (with + or / or =: $(tr -cd '+/=' <<< "$token")) opened nothing: $status"
  case $token in *[+/=]*) pasted=$((pasted + 1)) ;; esac
done
echo "the guide's token and smoke test work; $pasted of 20 tokens had + / or = and opened the dashboard"
