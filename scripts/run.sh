#!/usr/bin/env bash
# Runs Korvex: installs the Debian 12 packages that building and running it needs (the `run` set of
# install-deps.sh), builds the Release programs in build-release/ (korvex, korvex-statd,
# korvex-replay, korvex-backtest and its plotter) and opens the window. korvex starts the
# statistics server korvex-statd itself once its window is open, unless a server already answers
# at 127.0.0.1:8017; the server keeps running after the window closes. Without a display korvex
# says so (and shows how to run it under Xvfb), and no server is started.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvex korvex-statd korvex-replay korvex-backtest korvex-backtest-plot

exec "$build/src/app/korvex"
