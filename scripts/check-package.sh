#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks it with lintian, and prints its file list
# and its Depends: line. With --install (CI, as root) it also installs the package with apt-get,
# runs the installed programs from the system path (korvex under Xvfb, with nothing listening at
# its built-in address, starting the packaged korvex-statd), and removes the package again.
#   bash scripts/check-package.sh BUILD_DIR [--install]
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
build=${1:?usage: check-package.sh BUILD_DIR [--install]}
install=${2:-}

rm -f "$build"/korvex_*.deb
(cd "$build" && cpack -G DEB > cpack.log) || { cat "$build/cpack.log"; exit 1; }
debs=("$build"/korvex_*.deb)
deb=$(cd "$(dirname "${debs[0]}")" && pwd)/$(basename "${debs[0]}")
echo "== $deb"
dpkg-deb --contents "$deb" | awk '{print $6}'
echo "Depends: $(dpkg-deb --field "$deb" Depends)"

echo "== lintian"
lintian --fail-on error --allow-root --tag-display-limit 0 --display-info "$deb"

[ "$install" = --install ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: installing the package needs root; skipped" >&2
  exit 0
fi
if dpkg-query -W -f='${Status}' korvex 2>/dev/null | grep -q "install ok installed"; then
  echo "check-package: a korvex package is installed already; it is left alone and the install check is skipped" >&2
  exit 0
fi

echo "== apt-get install $deb"
export DEBIAN_FRONTEND=noninteractive
remove() { apt-get remove -y -qq korvex > /dev/null || true; }
trap remove EXIT
apt-get install -y -qq --no-install-recommends "$deb" > "$build/apt-install.log" ||
  { cat "$build/apt-install.log"; exit 1; }

work=$(mktemp -d)
trap 'remove; rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
  XDG_CACHE_HOME=$work/cache
unset KORVEX_SERVER
cd "$work"
for p in korvex korvex-replay korvex-statd; do
  [ "$(command -v "$p")" = "/usr/bin/$p" ] || { echo "check-package: $p is not on the system path" >&2; exit 1; }
done
korvex-statd --version
korvex --version
printf 'spin 17\nspin 5\nspin 17\n' | korvex-replay --final | grep -q '"spins":\[17,5,17\]' ||
  { echo "check-package: the installed korvex-replay does not replay" >&2; exit 1; }
echo "korvex-replay runs from /usr/bin"

# korvex from the system path, started with nothing listening at http://127.0.0.1:8017, starts the
# packaged korvex-statd and opens its views (its first report is stored there). The player's own
# port 8017 is not touched: the check runs in a private network namespace, Xvfb inside it too.
if ! unshare --net true 2> /dev/null; then
  echo "check-package: no private network namespace here; the installed korvex's server self-start is not checked" >&2
else
  unshare --net bash "$here/scripts/package-selfstart-check.sh" "$work"
fi

apt-get remove -y -qq korvex > /dev/null
trap 'rm -rf "$work"' EXIT
if command -v korvex-replay > /dev/null; then
  echo "check-package: korvex-replay is still there after the removal" >&2
  exit 1
fi
echo "the package installs, runs and goes again"
