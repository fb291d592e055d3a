#!/usr/bin/env bash
# Installs the Debian 12 packages of one set, skipping those already present:
#   bash scripts/install-deps.sh run    what building and running Korvex and korvex-statd needs:
#                                       the compiler, CMake, pkg-config, the libraries' -dev
#                                       packages and the fonts the texts are drawn with
#   bash scripts/install-deps.sh test   all of that and what the tests need: GoogleTest and Google
#                                       Benchmark, Ninja and mold (the test builds'
#                                       generator and linker), Xvfb and the X tools, clang for the fuzzers and
#                                       ThreadSanitizer, the package tools, MinGW-w64 and Wine,
#                                       the more fonts the result reader's tests draw numbers in,
#                                       Chromium and Node.js with npm for the dashboard's browser
#                                       test (the default)
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  nlohmann-json3-dev
  libx11-dev libxtst-dev
  libcurl4-openssl-dev libsqlite3-dev libmicrohttpd-dev libpq-dev
  libsdl2-dev libepoxy-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core fonts-noto-color-emoji fonts-symbola
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  ninja-build mold
  g++-mingw-w64-x86-64
  xvfb xdotool imagemagick x11-utils x11-xserver-utils curl
  librsvg2-bin dpkg-dev file lintian jq
  clang-14 libclang-rt-14-dev libclang-common-14-dev iproute2
  wine wine64 fonts-wine python3
  fonts-dejavu-extra
  postgresql
  chromium nodejs
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: bash scripts/install-deps.sh [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's Node.js comes without npm, which is a package of its own there; other builds of the
# nodejs package bring npm with them and conflict with Debian's.
if [ "${1:-test}" = test ] && ! command -v npm > /dev/null; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
