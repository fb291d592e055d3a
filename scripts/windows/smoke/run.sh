#!/usr/bin/env bash
# Builds smoke.cpp against the Windows dependency prefix (pkg-config of the prefix only, static,
# MinGW-w64 posix toolchain) and runs it under Wine, which it installs when missing. Fails when the
# program does not build, needs a DLL that Windows does not have, or reports a library wrong.
#   bash scripts/windows/smoke/run.sh [PREFIX]
# Without PREFIX it builds (or finds) the prefix with scripts/windows/build-deps.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

prefix=${1:-$(bash "$here/../build-deps.sh" | tail -n 1)}
[ -d "$prefix/lib/pkgconfig" ] || { echo "smoke: no dependency prefix at '$prefix'" >&2; exit 1; }

missing=()
for p in wine wine64 fonts-wine; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "smoke: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
modules=(sdl2 epoxy pangocairo pangowin32 cairo-win32 harfbuzz fribidi gobject-2.0 glib-2.0 libpcre2-8
  libffi pixman-1 libpng zlib libcurl sqlite3)
read -r -a cflags <<< "$(pkg-config --cflags "${modules[@]}")"
read -r -a libs <<< "$(pkg-config --static --libs "${modules[@]}")"

# -static: libstdc++, libgcc and winpthread go into the program too. SDL2's pkg-config file asks for
# a window program (-mwindows); the smoke test writes to a console, so that is taken back.
nice -n 15 x86_64-w64-mingw32-g++-posix -std=c++17 -O1 -Wall "$here/smoke.cpp" -o "$out/smoke.exe" \
  "${cflags[@]}" -static "${libs[@]}" -Wl,--subsystem,console

# Only system DLLs may be left to load.
dlls=$(x86_64-w64-mingw32-objdump -p "$out/smoke.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "smoke: the program loads: $(echo "$dlls" | tr '\n' ' ')"
unexpected=$(echo "$dlls" | grep -vE '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|winmm|version|setupapi|ws2_32|crypt32|bcrypt|secur32|wldap32|normaliz|iphlpapi|dwrite|usp10|msimg32|shlwapi|dnsapi|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$' || true)
if [ -n "$unexpected" ]; then
  echo "smoke: FAILED: the program needs DLLs that are not part of Windows: $unexpected" >&2
  exit 1
fi

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 600 "$wine" "$out/smoke.exe" | tr -d '\r'
