#!/usr/bin/env bash
# Builds the libraries Korvex needs on Windows (x86_64) into one prefix, cross-compiled from
# Debian 12's source packages with the MinGW-w64 posix-thread toolchain: zlib (Debian's MinGW
# build, copied in), libpng, Expat, FreeType, fontconfig, pixman, cairo (win32 surface, FreeType
# and fontconfig fonts), SDL2, libepoxy, pcre2, libffi, libintl (gettext's), GLib, FriBidi,
# HarfBuzz, Pango (win32 and fontconfig backends), curl (Schannel), SQLite and GNU libmicrohttpd
# (korvex-statd's HTTP server), all as static libraries, so that the Windows programs need no DLL
# of them.
#
# The prefix is ${XDG_CACHE_HOME:-~/.cache}/korvex/windows-deps/<key>, the key a hash of this
# script and the two cross files (cmake/toolchain-mingw64.cmake, meson-cross-mingw64.txt): a
# change to any of them builds a new prefix. A finished prefix holds .complete; then the script
# only prints the prefix's path. Sources and build trees go under windows-deps/work-<key> and are
# removed once every library is built (the build logs are kept in the prefix's .logs); after a
# failure a new run goes on from the library that failed. The path of the prefix is the last line of standard output; progress, timings and
# errors go to standard error. Installs the Debian packages it needs (as install-deps.sh does).
#
# Rebuild from scratch:  rm -rf "${XDG_CACHE_HOME:-$HOME/.cache}/korvex/windows-deps"
# KORVEX_WINDOWS_DEPS_PREFIX=DIR builds into DIR instead (no key: remove DIR to rebuild);
# KORVEX_DEPS_JOBS (default 2) sets the parallel compile jobs; every compile runs under nice 15.
set -euo pipefail
# The whole body is one block, read before any of it runs: editing this file while a build is
# under way does not change that build.
{
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cross_file=$here/meson-cross-mingw64.txt
toolchain_file=$root/cmake/toolchain-mingw64.cmake
host=x86_64-w64-mingw32
jobs=${KORVEX_DEPS_JOBS:-2}
nice=(nice -n 15)

key=$(cat "$here/$(basename "$0")" "$cross_file" "$toolchain_file" | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/korvex/windows-deps
if [ -n "${KORVEX_WINDOWS_DEPS_PREFIX:-}" ]; then
  prefix=$KORVEX_WINDOWS_DEPS_PREFIX
  work=$prefix.work
else
  prefix=$cache/$key
  work=$cache/work-$key
fi

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

say() { echo "build-deps: $*" >&2; }

# --- Debian packages ---------------------------------------------------------------------------

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev meson ninja-build cmake make gcc pkg-config dpkg-dev python3 tcl gperf
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# apt-get source needs deb-src entries. Where none is configured, mirror every "deb" entry of the
# configured archives (one-line and deb822 formats) as "deb-src" in a file of our own.
src_list=/etc/apt/sources.list.d/korvex-deb-src.sources
one_line=() deb822=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && one_line+=("$f"); done
for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && [ "$f" != "$src_list" ] && deb822+=("$f"); done
need_update=0
if ! cat "${one_line[@]}" "${deb822[@]}" "$src_list" /dev/null 2>/dev/null |
     grep -qE '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src'; then
  say "adding deb-src entries: $src_list"
  {
    cat "${one_line[@]}" /dev/null |
      awk '$1 == "deb" { $1 = ""; sub(/^ /, "");
                         print "Types: deb-src";
                         # options in brackets are left out; URI, suite and components remain
                         if ($1 ~ /^\[/) { while ($1 !~ /\]$/) { $1 = ""; sub(/^ /, "") } $1 = ""; sub(/^ /, "") }
                         print "URIs: " $1; print "Suites: " $2;
                         c = ""; for (i = 3; i <= NF; i++) c = c " " $i; print "Components:" c; print "" }'
    for f in "${deb822[@]}"; do
      # One stanza per paragraph; a stanza whose Types has "deb" is written again as deb-src.
      awk 'function flush() { if (isdeb && !off && body != "") printf "Types: deb-src\n%s\n", body
                              body = ""; isdeb = 0; off = 0 }
           /^[[:space:]]*$/ { flush(); next }
           /^#/ { next }
           /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") isdeb = 1; next }
           /^Enabled:[[:space:]]*no/ { off = 1; next }
           { body = body $0 "\n" }
           END { flush() }' "$f"
    done
  } | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  need_update=1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  say "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# --- Build environment -------------------------------------------------------------------------

mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/.built" "$work/logs"

# Only the prefix's pkg-config files are seen, never the build machine's.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
export KORVEX_WINDOWS_DEPS=$prefix
CC=$host-gcc-posix
CXX=$host-g++-posix

# The second meson cross file: where this build's prefix is.
prefix_cross=$work/prefix-cross.txt
cat > "$prefix_cross" <<EOF
[properties]
pkg_config_libdir = ['$prefix/lib/pkgconfig']

[built-in options]
c_args = ['-I$prefix/include']
cpp_args = ['-I$prefix/include']
c_link_args = ['-L$prefix/lib']
cpp_link_args = ['-L$prefix/lib']
EOF

# Unpacks a Debian source package (Debian's patches applied) into $work/src/NAME and changes into
# it. A tree left by an earlier, failed run is unpacked again. The versions the package index
# lists are tried newest first: a mirror may not serve the newest yet (or any more). Only when
# the mirror serves no version whole, but an upstream tarball (.orig) without Debian's part
# (.debian.tar or .diff.gz), is that tarball unpacked as it is, without Debian's patches; the
# log says so. apt-get has checked each file it fetched against the signed package index.
fetch() {
  local srcpkg=$1 dir=$work/src/$1 version versions orig
  versions=$(apt-cache showsrc "$srcpkg" | sed -n 's/^Version: //p' | sort -rV | uniq)
  rm -rf "$dir"
  mkdir -p "$dir"
  for version in $versions; do
    if (cd "$dir" && apt-get source -qq "$srcpkg=$version"); then
      echo "source: $srcpkg $version"
      cd "$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
      return 0
    fi
    rm -rf "${dir:?}"/*
  done
  for version in $versions; do
    (cd "$dir" && apt-get source -qq "$srcpkg=$version") || true
    orig=$(find "$dir" -maxdepth 1 -name "*.orig.tar.*" ! -name "*.asc" | head -n 1)
    if [ -n "$orig" ] && [ "$(find "$dir" -maxdepth 1 -name "*.orig-*.tar.*" | wc -l)" -eq 0 ]; then
      echo "source: $srcpkg $version, upstream tarball only (Debian's part is not served)"
      mkdir "$dir/upstream"
      tar -xf "$orig" -C "$dir/upstream"
      cd "$(find "$dir/upstream" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
      return 0
    fi
    rm -rf "${dir:?}"/*
  done
  echo "no version of the source package $srcpkg could be fetched" >&2
  return 1
}

# meson_build SRCPKG [meson options]: a static release build installed into the prefix.
meson_build() {
  fetch "$1"
  shift
  meson_here "$@"
}

# meson_here [meson options]: the same for the source tree in the current folder.
meson_here() {
  "${nice[@]}" meson setup _build --cross-file "$cross_file" --cross-file "$prefix_cross" \
    --prefix "$prefix" --libdir lib --buildtype release --default-library static \
    --wrap-mode nodownload "$@"
  "${nice[@]}" meson compile -C _build -j "$jobs"
  meson install -C _build --no-rebuild
}

# cmake_build SRCPKG [cmake options]: a static release build installed into the prefix.
cmake_build() {
  fetch "$1"
  shift
  cmake_here "$@"
}

# cmake_here [cmake options]: the same for the source tree in the current folder.
cmake_here() {
  "${nice[@]}" cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DKORVEX_WINDOWS_DEPS="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@"
  "${nice[@]}" cmake --build _build -j "$jobs"
  cmake --install _build
}

# configure_args: what every autotools build is given.
configure_args=(
  --host="$host" --prefix="$prefix" --libdir="$prefix/lib" --disable-shared --enable-static
  CC="$CC" CXX="$CXX" AR="$host-gcc-ar-posix" RANLIB="$host-gcc-ranlib-posix"
  CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" CFLAGS="-O2"
)

# Debian's patches to configure.ac and Makefile.am files are applied to the sources, but the
# generated configure and Makefile.in files are upstream's, so make would regenerate them (with
# whichever autotools the machine has, or fail without). The patches that do this touch parts
# that a static Windows build does not use (export lists of shared libraries, the Hurd, tools);
# marking the generated files up to date keeps upstream's.
keep_generated_autotools_files() {
  find . \( -name aclocal.m4 -o -name configure -o -name config.h.in -o -name Makefile.in \) \
    -exec touch {} +
}

# --- The libraries, in dependency order --------------------------------------------------------

build_zlib() {
  # Debian builds zlib for MinGW itself; the prefix gets a copy so that it stands on its own.
  local sys=/usr/$host
  cp "$sys/include/zlib.h" "$sys/include/zconf.h" "$prefix/include/"
  cp "$sys/lib/libz.a" "$prefix/lib/"
  local version
  version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev | sed 's/[+-].*//')
  cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

build_libpng() {
  cmake_build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=ON -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON
}

build_expat() {
  # Debian's source is Expat's repository; the library is in its expat folder.
  fetch expat
  cd expat
  # Debian's security patches test "#if XML_DTD == 1", as its autotools configuration defines
  # it; the CMake one defines XML_DTD empty.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' expat_config.h.cmake
  cmake_here -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
}

build_freetype() {
  # Only what reads TrueType and OpenType fonts with compressed tables (zlib); no PNG (colour
  # bitmaps), Brotli, bzip2 or HarfBuzz.
  meson_build freetype -Dzlib=system -Dpng=disabled -Dbrotli=disabled -Dbzip2=disabled \
    -Dharfbuzz=disabled -Dtests=disabled
}

build_fontconfig() {
  # Korvex gives fontconfig its own configuration (the fonts it carries) at start, so neither
  # the tools nor the default configuration files matter.
  meson_build fontconfig -Ddoc=disabled -Dnls=disabled -Dtests=disabled -Dtools=disabled \
    -Dcache-build=disabled
}

build_pixman() {
  meson_build pixman -Dgtk=disabled -Dlibpng=disabled -Dtests=disabled -Dopenmp=disabled
}

build_cairo() {
  # Cairo 1.16 builds with autotools. Only the library (src/) is built: no tests, boilerplate
  # or tools. Image, win32 (surface and fonts), FreeType and fontconfig fonts, and PNG; no X,
  # PDF, PS, SVG or script surfaces (Korvex draws on image surfaces and writes PNG).
  fetch cairo
  keep_generated_autotools_files
  # Its warning flags turn on _FORTIFY_SOURCE, whose checked copies MinGW-w64 keeps in libssp:
  # every program would then have to link that too.
  sed -i 's/ -Wp,-D_FORTIFY_SOURCE=2//' configure
  "${nice[@]}" ./configure "${configure_args[@]}" --disable-gtk-doc --enable-win32 \
    --enable-win32-font --enable-png --disable-xlib --disable-xlib-xrender --disable-xcb \
    --enable-ft --enable-fc --disable-pdf --disable-ps --disable-svg --disable-script \
    --disable-interpreter --disable-trace --disable-gobject --disable-full-testing \
    --disable-valgrind --disable-symbol-lookup --without-x
  "${nice[@]}" make -j "$jobs" -C src
  make -C src install
}

build_sdl2() {
  cmake_build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
}

build_libepoxy() {
  # EGL and GLX are for other systems; WGL is what Windows has.
  meson_build libepoxy -Ddocs=false -Dtests=false -Dglx=no -Degl=no -Dx11=false
}

build_pcre2() {
  cmake_build pcre2 -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=ON
  # Its pkg-config files leave out the define that users of the static library need on Windows
  # (without it pcre2.h declares every function as imported from a DLL).
  sed -i '/^Cflags:/ { /-DPCRE2_STATIC/! s/$/ -DPCRE2_STATIC/ }' "$prefix"/lib/pkgconfig/libpcre2-*.pc
}

build_libffi() {
  fetch libffi
  "${nice[@]}" ./configure "${configure_args[@]}" --disable-docs --disable-multi-os-directory
  "${nice[@]}" make -j "$jobs"
  make install
}

build_gettext() {
  # Only libintl, from gettext-runtime: GLib's translations need its functions. Nothing else of
  # gettext (tools, libasprintf, Java/C# parts) is built.
  # Its locks are Windows' own (no winpthread).
  fetch gettext
  cd gettext-runtime
  keep_generated_autotools_files
  "${nice[@]}" ./configure "${configure_args[@]}" --disable-java --disable-csharp \
    --disable-libasprintf --disable-c++ --enable-threads=windows --without-libiconv-prefix \
    --without-libintl-prefix
  "${nice[@]}" make -j "$jobs" -C intl
  make -C intl install
}

build_glib() {
  meson_build glib2.0 -Dtests=false -Dinstalled_tests=false -Dgtk_doc=false -Dman=false \
    -Dlibmount=disabled -Dselinux=disabled -Dxattr=false -Dlibelf=disabled -Dsysprof=disabled \
    -Ddtrace=false -Dsystemtap=false -Doss_fuzz=disabled -Dglib_debug=disabled -Dnls=disabled
}

build_fribidi() {
  # This version has no options for its command-line programs and tests: their folders are left
  # out of the top meson.build.
  fetch fribidi
  sed -i -E "/^subdir\('(bin|test)'\)/d" meson.build
  meson_here -Ddocs=false
}

build_harfbuzz() {
  # HarfBuzz's own Unicode tables and shaper, with its FreeType functions (Pango's fontconfig
  # backend uses them). Without GLib and Cairo none of its command-line utilities is built.
  meson_build harfbuzz -Dglib=disabled -Dgobject=disabled -Dcairo=disabled -Dchafa=disabled \
    -Dicu=disabled -Dgraphite=disabled -Dfreetype=enabled -Dgdi=disabled -Ddirectwrite=disabled \
    -Dtests=disabled -Dintrospection=disabled -Ddocs=disabled -Dbenchmark=disabled
}

build_pango() {
  # Both font backends under pangocairo: win32 (GDI and DirectWrite, which see only the fonts
  # installed in Windows) and fontconfig with FreeType, which Korvex uses for the fonts it carries.
  # Pango has no options for its utilities, examples, tests and tools: their folders are left
  # out of the top meson.build.
  fetch pango1.0
  sed -i -E "/^subdir\('(utils|examples|tests|tools)'\)/d" meson.build
  meson_here -Dgtk_doc=false -Dintrospection=disabled -Dinstall-tests=false \
    -Dfontconfig=enabled -Dfreetype=enabled -Dlibthai=disabled -Dxft=disabled -Dcairo=enabled \
    -Dsysprof=disabled
}

build_curl() {
  # TLS through Windows' own Schannel (system certificate store), no OpenSSL. HTTP and HTTPS are
  # all Korvex speaks; the other protocols are left out.
  cmake_build curl -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DHTTP_ONLY=ON \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  # Its pkg-config file leaves out CURL_STATICLIB, without which curl.h declares every function
  # as imported from a DLL, and names zlib by its full path; -lz finds the prefix's copy.
  sed -i -e '/^Cflags:/ { /-DCURL_STATICLIB/! s/$/ -DCURL_STATICLIB/ }' \
    -e "s| $prefix/lib/libz.a| -lz|g" "$prefix/lib/pkgconfig/libcurl.pc"
}

build_sqlite3() {
  fetch sqlite3
  # Debian's source is SQLite's full tree; its amalgamation (one sqlite3.c) is generated with
  # the build machine's tools, then compiled alone with the cross compiler.
  mkdir -p _native
  (cd _native && "${nice[@]}" ../configure --disable-tcl --disable-readline >/dev/null &&
    "${nice[@]}" make sqlite3.c sqlite3.h)
  local version
  version=$(cat VERSION)
  "${nice[@]}" "$CC" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -c _native/sqlite3.c -o sqlite3.o
  "$host-gcc-ar-posix" rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp _native/sqlite3.h src/sqlite3ext.h "$prefix/include/"
  cat > "$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

build_libmicrohttpd() {
  # The library alone, plain HTTP (korvex-statd leaves TLS to a proxy in front of it): no
  # GnuTLS, examples, documentation or tests.
  fetch libmicrohttpd
  keep_generated_autotools_files
  "${nice[@]}" ./configure "${configure_args[@]}" --disable-https --without-gnutls --disable-doc \
    --disable-examples --disable-curl --disable-dauth --disable-bauth --disable-httpupgrade \
    --disable-postprocessor --with-threads=auto
  "${nice[@]}" make -j "$jobs" -C src/microhttpd
  make -C src/microhttpd install
  make -C src/include install
  make install-pkgconfigDATA
  # Its licence terms (LGPL, or the eCos License for a build without HTTPS): the zip's note quotes it.
  mkdir -p "$prefix/share/doc/libmicrohttpd"
  cp COPYING "$prefix/share/doc/libmicrohttpd/"
}

libraries=(zlib libpng expat freetype fontconfig pixman cairo sdl2 libepoxy pcre2 libffi gettext glib fribidi harfbuzz pango
  curl sqlite3 libmicrohttpd)

# --- Run ---------------------------------------------------------------------------------------

current=
log=
on_exit() {
  local rc=$?
  if [ "$rc" -ne 0 ] && [ -n "$current" ]; then
    say "FAILED: $current (exit $rc). Last lines of $log:"
    tail -n 40 "$log" >&2 || true
    say "FAILED: $current; the full log is $log"
  fi
}
trap on_exit EXIT

say "prefix $prefix"
total_start=$(date +%s)
for lib in "${libraries[@]}"; do
  if [ -f "$prefix/.built/$lib" ]; then
    say "$(printf '%-10s already built' "$lib")"
    continue
  fi
  current=$lib
  log=$work/logs/$lib.log
  start=$(date +%s)
  say "$(printf '%-10s building (log: %s)' "$lib" "$log")"
  (
    cd "$work"
    "build_$lib"
  ) > "$log" 2>&1
  touch "$prefix/.built/$lib"
  rm -rf "$work/src"
  say "$(printf '%-10s %4d s  %s' "$lib" $(($(date +%s) - start)) "$(sed -n 's/^source: //p' "$log")")"
  current=
done
say "$(printf '%-10s %4d s' total $(($(date +%s) - total_start)))"

# The logs stay with the prefix (which Debian versions went in, and how they were configured).
rm -rf "$prefix/.logs"
mv "$work/logs" "$prefix/.logs"
rm -rf "$work"
date -u +%Y-%m-%dT%H:%M:%SZ > "$prefix/.complete"
echo "$prefix"
exit 0
}
