#!/usr/bin/env bash
# Runs the statistics dashboard's browser test against a build's korvex-statd:
#   bash tests/dashboard/run.sh BUILD_DIR                 the test (node:test)
#   bash tests/dashboard/run.sh BUILD_DIR --screenshots   docs/screenshots/dashboard*.png instead
# Needs Node 18 or later, npm, and Chromium at /usr/bin/chromium (or where CHROMIUM says); the
# test's own packages (puppeteer-core, pinned in package-lock.json) are installed here with
# `npm ci` when node_modules is missing or older than the lock file.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || { [ $# -eq 2 ] && [ "$2" != --screenshots ]; }; then
  echo "usage: $0 BUILD_DIR [--screenshots]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

if [ ! -x "$build/tools/korvex-statd/korvex-statd" ]; then
  echo "run.sh: no korvex-statd in $build: build the korvex-statd target first" >&2
  exit 1
fi
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$CHROMIUM" ]; then
  echo "run.sh: no Chromium at $CHROMIUM (apt-get install chromium)" >&2
  exit 1
fi

# npm ci writes node_modules/.package-lock.json; it is older than the lock file when the lock
# file changed since the last install.
stamp=$here/node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ "$here/package-lock.json" -nt "$stamp" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi

export KORVEX_BUILD_DIR=$build
cd "$here"
if [ "${2:-}" = --screenshots ]; then
  exec node screenshots.mjs "$here/../../docs/screenshots"
fi
exec node --test --test-reporter=spec dashboard.test.mjs
