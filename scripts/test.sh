#!/usr/bin/env bash
# Builds Korvex and runs every test: the full suite in a normal build with warnings as errors,
# then the engine and scene suites again under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the Debian package (lintian; on CI also installed, run and removed).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVEX_WERROR=ON -DKORVEX_SANITIZE=ON \
      -DKORVEX_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs" --target engine_tests scene_tests
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'engine|scene'

# The Debian package: lintian, and on CI (as root) an install from the package, the programs run
# from the system path, and the removal.
if [ "${CI:-}" = true ] || [ "$(id -u)" -eq 0 ]; then
  bash scripts/check-package.sh build --install
else
  bash scripts/check-package.sh build
fi

# The Windows mouse port, compiled with mingw-w64 on every run so it cannot rot.
x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -Isrc \
  -c src/platform/mouse_win32.cpp -o /dev/null
