#!/usr/bin/env bash
# Builds the libraries of the Windows build from Debian's source packages, with Debian's
# mingw-w64 cross compiler: SQLite (its amalgamation made with tclsh, as upstream ships it),
# zlib, libarchive (tar and gzip only, every optional feature off), expat, libsodium and GoogleTest; and copies
# the header-only libraries. The headers and static
# libraries go to $VELMORA_DEPS/mingw (default ~/.cache/velmora-deps), where cmake/mingw-w64.cmake
# looks for them. Sources come through `apt-get source`, so a deb-src entry for the machine's
# own Debian mirror is added when missing. A second run finds the stamp and returns at once.
#   scripts/windows-deps.sh           build what is missing
#   scripts/windows-deps.sh --check   only say (by the exit code) whether the Windows build is
#                                     set up here: the compiler, Wine and these libraries
set -euo pipefail

deps="${VELMORA_DEPS:-${HOME}/.cache/velmora-deps}"
prefix="$deps/mingw"
# Bump when the recipe below changes, so that an old build is not taken for this one.
recipe=1
stamp="$prefix/.built-$recipe"
# cpp-httplib's compiled half (Debian ships it split: a header and libcpp-httplib), added after
# the rest and stamped on its own so that adding it rebuilds nothing else.
httplib_stamp="$prefix/.built-httplib-1"
# expat and libsodium (Argon2id for the vault's lock password) likewise.
expat_stamp="$prefix/.built-expat-1"
sodium_stamp="$prefix/.built-sodium-1"
# The WebView2 SDK (the header of the panel's web view and its loader DLL), from the
# Microsoft.Web.WebView2 NuGet package at this version, checked against this SHA-256 of the
# .nupkg. It comes through the machine's NuGet client (dotnet) and its configured source.
webview2_version=1.0.2903.40
webview2_sha256=ef128016dd1e51c59178c827ed5b8aa3322c57afa8675d930f8109505542ad74
webview2_stamp="$prefix/.built-webview2-$webview2_version"
if [[ "${1:-}" == "--check" ]]; then
  if [[ -f "$stamp" && ! -f "$webview2_stamp" ]]; then
    echo "windows-deps: the WebView2 SDK $webview2_version is not fetched (run scripts/windows-deps.sh)" >&2
  fi
  [[ -f "$stamp" && -f "$httplib_stamp" && -f "$expat_stamp" && -f "$sodium_stamp" && -f "$webview2_stamp" ]] &&
    command -v x86_64-w64-mingw32-g++-posix >/dev/null && { command -v wine64 >/dev/null || [[ -x /usr/lib/wine/wine64 ]]; }
  exit
fi
[[ -f "$stamp" && -f "$httplib_stamp" && -f "$expat_stamp" && -f "$sodium_stamp" && -f "$webview2_stamp" ]] && exit 0

host=x86_64-w64-mingw32
cc="$host-gcc-posix"
jobs="$(nproc)"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"

# Debian's sources: a deb-src twin of each deb entry of the machine's main Debian mirror, in a
# file of its own (the machine's own list is deb822 and is left as it is). The security
# mirror is left out: it serves no sources here, and the main mirror's are enough.
if ! apt-get source --print-uris -qq sqlite3 >/dev/null 2>&1; then
  for list in /etc/apt/sources.list.d/*.sources; do
    [[ "$list" == */velmora-deb-src.sources ]] && continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/security/ && !/(^|\n)Types:[^\n]*deb-src/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); gsub(/\n#[^\n]*/, ""); sub(/^\n/, ""); print }' "$list"
  done | $sudo tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n '/security/d; s/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
      $sudo tee /etc/apt/sources.list.d/velmora-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi

src="$deps/src"
mkdir -p "$src"
host_cxx="$host-g++-posix"
toolchain=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$cc" -DCMAKE_RC_COMPILER="$host-windres"
           -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
           -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
           -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -G Ninja)

if [[ ! -f "$stamp" ]]; then
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
cd "$src"
for package in sqlite3 zlib libarchive; do
  if ! compgen -G "$package*.dsc" >/dev/null; then
    # apt drops root to _apt for downloads, which cannot write here; the warning is harmless.
    apt-get source -qq "$package" 2>&1 | grep -v 'unsandboxed' || true
  fi
done

# SQLite: the amalgamation is generated on the build machine, then cross-compiled.
sqlite_dir="$(find "$src" -maxdepth 1 -type d -name 'sqlite3-[0-9]*' | head -1)"
mkdir -p "$src/sqlite-native"
(
  cd "$src/sqlite-native"
  [[ -f Makefile ]] || "$sqlite_dir/configure" --quiet --disable-tcl >/dev/null
  make -s -j"$jobs" sqlite3.c >/dev/null
  [[ -f sqlite3.obj ]] || "$cc" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_SECURE_DELETE \
    -c sqlite3.c -o sqlite3.obj
  "$host-ar" rcs "$prefix/lib/libsqlite3.a" sqlite3.obj
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
)


# zlib: the static library only (the DLL would need copying beside every program).
zlib_dir="$(find "$src" -maxdepth 1 -type d -name 'zlib-[0-9]*' | head -1)"
cmake -S "$zlib_dir" -B "$src/zlib-build" "${toolchain[@]}" >/dev/null
cmake --build "$src/zlib-build" --target zlibstatic >/dev/null
cp "$src/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib_dir/zlib.h" "$src/zlib-build/zconf.h" "$prefix/include/"

# libarchive: the tar formats and gzip through zlib; no other compressor, no crypto, no ACLs,
# no XML, no iconv, no programs. Its one check that runs a program (whether zlib was built for
# the WINAPI calling convention) would crash CMake when cross-compiling; a "program" that
# fails answers "no", which is right for the zlib above.
archive_dir="$(find "$src" -maxdepth 1 -type d -name 'libarchive-[0-9]*' | head -1)"
cmake -S "$archive_dir" -B "$src/libarchive-build" "${toolchain[@]}" \
  -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=ON \
  -DENABLE_ZLIB=ON -DENABLE_BZip2=OFF -DENABLE_LZMA=OFF -DENABLE_LZ4=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_LZO=OFF -DENABLE_LIBB2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
  -DENABLE_PCRE2POSIX=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF \
  -DENABLE_CNG=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_WERROR=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/bin/false \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >/dev/null
cmake --build "$src/libarchive-build" --target archive_static >/dev/null
cp "$src/libarchive-build/libarchive/libarchive_static.a" "$prefix/lib/libarchive.a"
cp "$archive_dir/libarchive/archive.h" "$archive_dir/libarchive/archive_entry.h" "$prefix/include/"

# GoogleTest from Debian's own sources (libgtest-dev ships them in /usr/src/googletest).
cmake -S /usr/src/googletest -B "$src/googletest-build" "${toolchain[@]}" -DCMAKE_CXX_COMPILER="$host-g++-posix" \
  -Dgtest_disable_pthreads=OFF -DINSTALL_GTEST=ON >/dev/null
cmake --build "$src/googletest-build" --target install >/dev/null

# The header-only libraries, as Debian's -dev packages installed them: nlohmann-json, fmt (used
# with FMT_HEADER_ONLY) and cpp-httplib's header (its compiled half below). Copied so that the cross build never looks in the
# build machine's /usr/include.
cp -r /usr/include/nlohmann /usr/include/fmt /usr/include/httplib.h "$prefix/include/"

touch "$stamp"
fi

# cpp-httplib: upstream's split.py cuts Debian's source into the header and httplib.cc, as
# Debian's own build does; compiled without TLS or compression, which the Windows build's
# loopback server does not use.
if [[ ! -f "$httplib_stamp" ]]; then
  cd "$src"
  if ! compgen -G "cpp-httplib*.dsc" >/dev/null; then
    apt-get source -qq cpp-httplib 2>&1 | grep -v 'unsandboxed' || true
  fi
  httplib_dir="$(find "$src" -maxdepth 1 -type d -name 'cpp-httplib-[0-9]*' | head -1)"
  mkdir -p "$src/httplib-build"
  python3 "$httplib_dir/split.py" --out "$src/httplib-build" >/dev/null
  "$host_cxx" -std=c++17 -O2 -D_WIN32_WINNT=0x0A00 -DNOMINMAX -I"$src/httplib-build" \
    -c "$src/httplib-build/httplib.cc" -o "$src/httplib-build/httplib.obj"
  "$host-ar" rcs "$prefix/lib/libcpp-httplib.a" "$src/httplib-build/httplib.obj"
  cp "$src/httplib-build/httplib.h" "$prefix/include/httplib.h"
  touch "$httplib_stamp"
fi
# expat: the static library only, without its programs, examples, tests or documents, and without
# DTD support (entity definitions): no file the program reads needs it, and one of Debian's
# security patches to it does not build under CMake.
if [[ ! -f "$expat_stamp" ]]; then
  cd "$src"
  if ! compgen -G "expat*.dsc" >/dev/null; then
    apt-get source -qq expat 2>&1 | grep -v 'unsandboxed' || true
  fi
  expat_dir="$(find "$src" -maxdepth 1 -type d -name 'expat-[0-9]*' | head -1)"
  cmake -S "$expat_dir/expat" -B "$src/expat-build" "${toolchain[@]}" -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DTD=OFF >/dev/null
  cmake --build "$src/expat-build" >/dev/null
  cp "$(find "$src/expat-build" -maxdepth 1 -name 'libexpat*.a' | head -1)" "$prefix/lib/libexpat.a"
  cp "$expat_dir/expat/lib/expat.h" "$expat_dir/expat/lib/expat_external.h" "$prefix/include/"
  touch "$expat_stamp"
fi
# libsodium: its own autotools build for the mingw host (autoconf, automake and libtool from
# setup-debian.sh --windows), static, the minimal set (which keeps
# crypto_pwhash's Argon2id and sodium_memzero). Programs that link it define SODIUM_STATIC.
if [[ ! -f "$sodium_stamp" ]]; then
  cd "$src"
  if ! compgen -G "libsodium*.dsc" >/dev/null; then
    apt-get source -qq libsodium 2>&1 | grep -v 'unsandboxed' || true
  fi
  sodium_dir="$(find "$src" -maxdepth 1 -type d -name 'libsodium-[0-9]*' | head -1)"
  # Debian's source has no generated configure script (Debian runs autoreconf too).
  [[ -x "$sodium_dir/configure" ]] || (cd "$sodium_dir" && autoreconf -fi >/dev/null 2>&1)
  rm -rf "$src/sodium-build"
  mkdir -p "$src/sodium-build"
  (
    cd "$src/sodium-build"
    "$sodium_dir/configure" --quiet --host="$host" CC="$cc" --prefix="$prefix" \
      --disable-shared --enable-static --enable-minimal --disable-pie >/dev/null
    make -s -j"$jobs" >/dev/null
    make -s install >/dev/null
  )
  touch "$sodium_stamp"
fi
# The WebView2 SDK: only build/native/include (WebView2.h with its licence beside it) and the
# x64 WebView2Loader.dll, which the program loads at run time (the static loader does not link
# with mingw). A throw-away project restores the package into a folder of its own.
if [[ ! -f "$webview2_stamp" ]]; then
  if ! command -v dotnet >/dev/null 2>&1; then
    echo "windows-deps: dotnet (the .NET SDK's NuGet client) is needed for the WebView2 SDK" >&2
    exit 1
  fi
  restore="$(mktemp -d)"
  trap 'rm -rf "$restore"' EXIT
  cat >"$restore/fetch.csproj" <<EOF_PROJECT
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="$webview2_version" /></ItemGroup>
</Project>
EOF_PROJECT
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$restore/fetch.csproj" --packages "$restore/packages" >/dev/null
  package="$restore/packages/microsoft.web.webview2/$webview2_version"
  echo "$webview2_sha256  $package/microsoft.web.webview2.$webview2_version.nupkg" | sha256sum -c --quiet - || {
    echo "windows-deps: Microsoft.Web.WebView2 $webview2_version does not match its pinned SHA-256" >&2
    exit 1
  }
  rm -rf "$prefix/webview2"
  mkdir -p "$prefix/webview2/include" "$prefix/webview2/bin"
  cp "$package/build/native/include/"*.h "$package/LICENSE.txt" "$prefix/webview2/include/"
  cp "$package/build/native/x64/WebView2Loader.dll" "$prefix/webview2/bin/"
  rm -f "$prefix"/.built-webview2-*
  touch "$webview2_stamp"
fi
echo "Windows libraries built in $prefix"
