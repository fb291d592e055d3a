#!/usr/bin/env bash
# Brings the dashboard's chart library, uPlot, to the given version from the npm registry:
#   bash src/statd/dashboard/scripts/update-uplot.sh 1.6.32
# The package's tarball is fetched with `npm pack`, its SHA-512 checked against the integrity the
# registry publishes for that version, and its minified script, its style sheet and its licence
# copied into web/vendor/uplot/, with the version and the integrity in web/vendor/uplot/VERSION.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 VERSION   (for example 1.6.32)" >&2
  exit 2
fi
version=$1
here=$(cd "$(dirname "$0")/.." && pwd)
dest=$here/web/vendor/uplot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected=$(npm view "uplot@$version" dist.integrity)
case "$expected" in
  sha512-*) ;;
  *) echo "update-uplot.sh: the registry gives no SHA-512 integrity for uplot@$version: '$expected'" >&2; exit 1 ;;
esac

tarball=$(cd "$work" && npm pack --silent "uplot@$version" | tail -n 1)
actual="sha512-$(openssl dgst -sha512 -binary "$work/$tarball" | base64 -w 0)"
if [ "$actual" != "$expected" ]; then
  echo "update-uplot.sh: integrity mismatch for $tarball" >&2
  echo "  registry: $expected" >&2
  echo "  tarball:  $actual" >&2
  exit 1
fi

tar -xzf "$work/$tarball" -C "$work"
for f in dist/uPlot.iife.min.js dist/uPlot.min.css LICENSE; do
  if [ ! -f "$work/package/$f" ]; then
    echo "update-uplot.sh: uplot@$version has no $f" >&2
    exit 1
  fi
done
mkdir -p "$dest"
cp "$work/package/dist/uPlot.iife.min.js" "$work/package/dist/uPlot.min.css" "$work/package/LICENSE" "$dest/"
printf 'uplot %s\nintegrity %s\n' "$version" "$actual" > "$dest/VERSION"

echo "uplot $version"
echo "integrity $actual"
