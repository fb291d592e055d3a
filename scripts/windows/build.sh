#!/usr/bin/env bash
# Builds Korvex for Windows (x86_64) with the MinGW-w64 posix toolchain and packs
# build-windows/dist/korvex-windows-x64.zip: korvex.exe, korvex-replay.exe and korvex-statd.exe
# (linked statically: they load only Windows' own DLLs), the fonts the texts need that Windows
# lacks, README.txt for Windows users, and the licences of everything bundled. The Windows programs
# the Wine tests run (korvex-screen-probe.exe, korvex-guard-probe.exe) go to
# build-windows/dist/test-programs, beside the zip.
#
# The libraries come from scripts/windows/build-deps.sh's prefix (built on the first run, 15 to 45
# minutes; cached after that). The program's header-only libraries (nlohmann-json) are copied from
# the build machine into build-windows/host-headers, so the cross compiler sees them and nothing
# else of /usr/include.
#   bash scripts/windows/build.sh            the zip; its path is the last line of standard output
# KORVEX_WINDOWS_BUILD=DIR builds in DIR instead of build-windows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${KORVEX_WINDOWS_BUILD:-$root/build-windows}
host=x86_64-w64-mingw32

say() { echo "windows build: $*" >&2; }

prefix=$(bash "$here/build-deps.sh" | tail -n 1)
[ -d "$prefix/lib/pkgconfig" ] || { say "no dependency prefix at '$prefix'"; exit 1; }

# --- header-only libraries of the build machine ------------------------------------------------
stage=$build/host-headers
rm -rf "$stage"
mkdir -p "$stage/include" "$stage/share/cmake"
cp -r /usr/include/nlohmann "$stage/include/"
# The package's CMake files find their headers relative to themselves, so the copy points at the
# copied headers.
cp -r /usr/share/cmake/nlohmann_json "$stage/share/cmake/"

# --- the programs -------------------------------------------------------------------------------
# Ninja where installed (for a folder not configured with make before); line tables only: the zip's
# programs are stripped, and the build's own copies keep what a backtrace needs.
generator=()
if command -v ninja > /dev/null && ! grep -qs '^CMAKE_GENERATOR:INTERNAL=Unix Makefiles$' "$build/cmake/CMakeCache.txt"; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build/cmake" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DKORVEX_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DKORVEX_WERROR=ON \
  -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCH=OFF \
  -Dnlohmann_json_DIR="$stage/share/cmake/nlohmann_json" >&2
nice -n 10 cmake --build "$build/cmake" -j "$(nproc)" --target korvex korvex-replay korvex-statd \
  korvex-screen-probe korvex-guard-probe >&2

# --- the folder and the zip ---------------------------------------------------------------------
dist=$build/dist
folder=$dist/korvex
rm -rf "$dist"
mkdir -p "$folder/fonts" "$folder/licences"
for program in korvex korvex-replay korvex-statd; do
  "$host-strip" -o "$folder/$program.exe" "$build/cmake/tools/$program.exe" 2> /dev/null ||
    "$host-strip" -o "$folder/$program.exe" "$(find "$build/cmake" -name "$program.exe" -print -quit)"
done

# Only Windows' own DLLs may be left to load.
for exe in "$folder"/*.exe; do
  dlls=$("$host-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  unexpected=$(echo "$dlls" | grep -vE '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|winmm|version|setupapi|ws2_32|crypt32|bcrypt|secur32|wldap32|normaliz|iphlpapi|dwrite|usp10|msimg32|shlwapi|dnsapi|psapi|opengl32|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$' || true)
  if [ -n "$unexpected" ]; then
    say "FAILED: $(basename "$exe") needs DLLs that are not part of Windows: $unexpected"
    exit 1
  fi
  say "$(basename "$exe") loads: $(echo "$dlls" | tr '\n' ' ')"
done

# DejaVu Sans draws the texts; Symbola the symbols and emoji DejaVu lacks. korvex.exe draws with
# these alone (render/font_folder.h).
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$folder/fonts/"
cp /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf "$folder/fonts/Symbola.ttf"

# Licences: Korvex's own, then each bundled library's and font's, from the Debian packages built
# from the same sources.
cp "$root/data/copyright" "$folder/licences/korvex.txt"
# uPlot, the dashboard's chart library, is built into korvex-statd.exe.
cp "$root/src/statd/dashboard/web/vendor/uplot/LICENSE" "$folder/licences/uplot.txt"
licences=(
  "SDL2:libsdl2-2.0-0" "libepoxy:libepoxy0" "zlib:zlib1g" "libpng:libpng16-16" "expat:libexpat1"
  "freetype:libfreetype6" "fontconfig:libfontconfig1" "pixman:libpixman-1-0"
  "cairo:libcairo2" "pcre2:libpcre2-8-0" "libffi:libffi8" "libintl:gettext-base" "glib:libglib2.0-0"
  "fribidi:libfribidi0" "harfbuzz:libharfbuzz0b" "pango:libpango-1.0-0" "curl:libcurl4" "sqlite:libsqlite3-0"
  "libmicrohttpd:libmicrohttpd12"
  "gcc-runtime:gcc-mingw-w64-base" "mingw-w64-runtime:mingw-w64-common"
  "font-dejavu:fonts-dejavu-core" "font-symbola:fonts-symbola"
)
for entry in "${licences[@]}"; do
  name=${entry%%:*} package=${entry#*:}
  file=/usr/share/doc/$package/copyright
  [ -f "$file" ] || { say "FAILED: no licence for $name ($file is missing)"; exit 1; }
  cp "$file" "$folder/licences/$name.txt"
done

# korvex-statd.exe holds libmicrohttpd linked in statically. Built without HTTPS, the library may be
# taken under the eCos License instead of the LGPL (its COPYING says so); the zip takes the eCos
# terms, whose exception lets a program link it statically without coming under the GPL itself
# (the LGPL would ask for korvex-statd's object files, so that a user could relink it).
microhttpd_version=$(dpkg-query -W -f='${Version}' libmicrohttpd12)
{
  cat <<EOF

korvex-statd.exe contains GNU libmicrohttpd, linked statically, built unchanged (without HTTPS)
from Debian 12's source package libmicrohttpd $microhttpd_version, Debian's patches applied:
"apt-get source libmicrohttpd=$microhttpd_version" on Debian 12, or upstream's release at
https://ftp.gnu.org/gnu/libmicrohttpd/. As the library's COPYING below allows for a build without
HTTPS, Korvex takes it under the eCos License: the GNU General Public License version 2 or later
(its text follows COPYING) with the eCos exception, which lets korvex-statd.exe link it without
korvex-statd.exe falling under the GPL.

----- COPYING of libmicrohttpd $microhttpd_version -----
EOF
  cat "$prefix/share/doc/libmicrohttpd/COPYING"
  printf '\n----- GNU General Public License, version 2 -----\n'
  cat /usr/share/common-licenses/GPL-2
} >> "$folder/licences/libmicrohttpd.txt"

sed 's/$/\r/' "$here/README-windows.txt" > "$folder/README.txt"

# The Windows programs of the Wine tests (scripts/windows/test.sh) go beside the zip, not into it.
mkdir -p "$dist/test-programs"
for program in korvex-screen-probe korvex-guard-probe; do
  "$host-strip" -o "$dist/test-programs/$program.exe" "$build/cmake/tests/windows/screen_probe/$program.exe"
done

zip=$dist/korvex-windows-x64.zip
(cd "$dist" && cmake -E tar cf "$zip" --format=zip korvex)
say "$(du -h "$zip" | cut -f1) in $zip"
echo "$zip"
