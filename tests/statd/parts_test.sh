#!/usr/bin/env bash
# Which part of korvex-statd may include which (src/statd/*/CMakeLists.txt links them the same way):
#   http/       nothing of src/statd/
#   store/      nothing of src/statd/ outside store/
#   dashboard/  of the store its port alone (report_store.h), the HTTP part, nothing of src/statd/
#               itself
# The suites linked per part catch calls that run the wrong way; this catches what only a header
# carries (a type, an inline function). Prints each include that breaks the rule.
#   bash tests/statd/parts_test.sh SRC_DIR
set -euo pipefail
src=${1:?usage: parts_test.sh SRC_DIR}

# includes PART: each "file:line:include" of src/statd/PART naming a header under statd/.
includes() {
  (cd "$src" && grep -rHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"statd/' "statd/$1") |
    sed -E 's|[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]*)".*|\1|' || true
}

# breaks PART ALLOWED: the includes of PART whose header does not match the regex ALLOWED.
failures=0
breaks() {
  local line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    if ! [[ "${line##*:}" =~ $2 ]]; then
      echo "parts_test: $line: src/statd/$1 may not include ${line##*:}" >&2
      failures=$((failures + 1))
    fi
  done < <(includes "$1")
}

breaks http '^$'
breaks store '^statd/store/'
breaks dashboard '^statd/(dashboard/|http/|store/report_store\.h$)'

# The check itself must see the includes that are there: the dashboard's of the store's port.
if ! includes dashboard | grep -q ':statd/store/report_store\.h$'; then
  echo "parts_test: found no include of statd/store/report_store.h in src/statd/dashboard" >&2
  exit 1
fi
[ "$failures" -eq 0 ] || exit 1
echo "parts_test: every include in src/statd's parts points below it"
