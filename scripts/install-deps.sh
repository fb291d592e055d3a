#!/usr/bin/env bash
# Installs the Debian 12 packages Korvex needs to build and test, skipping those already present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  g++-mingw-w64-x86-64 libx11-dev libxtst-dev
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev
  libsdl2-dev libepoxy-dev xvfb xdotool imagemagick x11-utils curl
  libcairo2-dev libpango1.0-dev fonts-dejavu-core fonts-noto-color-emoji fonts-symbola
  librsvg2-bin dpkg-dev file lintian jq
  clang-14 libclang-rt-14-dev libclang-common-14-dev iproute2
  wine wine64 fonts-wine python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
