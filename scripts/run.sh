#!/usr/bin/env bash
# Runs Korvex: installs the Debian 12 packages that are missing, builds the Release binaries,
# starts the statistics server korvex-statd on 127.0.0.1:8017 unless one already answers there,
# and opens the window. Without a display, see the message korvex prints (it shows how to run
# it under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF >/dev/null
targets=(korvex)
[ -d tools/korvex-statd ] && targets+=(korvex-statd)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

if [ -x "$build/tools/korvex-statd/korvex-statd" ] && [ -f tools/korvex-statd/ensure-running.sh ]; then
  bash tools/korvex-statd/ensure-running.sh "$build" || echo "korvex-statd did not start; Korvex runs without it."
else
  echo "korvex-statd is not available; Korvex runs without its statistics server."
fi

exec "$build/src/app/korvex"
