#!/usr/bin/env bash
# Installs what Velmora needs on Debian 12 and is missing; safe to run again.
#   scripts/setup-debian.sh          build and run dependencies
#   scripts/setup-debian.sh --test   also what the tests need (Xvfb, openbox, Chromium, ...)
#   scripts/setup-debian.sh --windows  the Windows build: mingw-w64, Wine, Tcl, Python (cpp-httplib's
#                                    split script and the browser-mode test under Wine), autotools
#                                    (libsodium's configure, which Debian's source leaves out), NSIS (the
#                                    installer), and its libraries built from Debian's sources by
#                                    scripts/windows-deps.sh (with the WebView2 SDK, which comes through
#                                    the machine's NuGet client, `dotnet`: the one tool not from Debian)
#   scripts/setup-debian.sh --test --windows   both (what `scripts/dev test` runs)
# The build list covers `scripts/dev package` too (icons drawn from their SVG, the package's
# dependencies read from the binary, its manual page compressed).
set -euo pipefail
cd "$(dirname "$0")/.."

test=0
windows=0
for arg in "$@"; do
  case "$arg" in
    --test) test=1 ;;
    --windows) windows=1 ;;
    *) echo "usage: scripts/setup-debian.sh [--test] [--windows]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libsqlite3-dev nlohmann-json3-dev libfmt-dev libssl-dev libcurl4-openssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libfontconfig-dev libx11-dev libxrandr-dev libxi-dev libxtst-dev
  libayatana-appindicator3-dev libsecret-1-dev libcpp-httplib-dev libarchive-dev libexpat1-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xdg-utils libglib2.0-bin xdg-user-dirs
  fonts-inter fonts-noto-color-emoji
  librsvg2-bin dpkg-dev file
)
if ((test)); then
  packages+=(xvfb xauth openbox xdotool x11-utils x11-xserver-utils dbus-x11 dbus-daemon procps chromium webkit2gtk-driver nodejs python3 python3-icalendar faketime imagemagick
             lintian desktop-file-utils appstream man-db)
fi
if ((windows)); then
  packages+=(g++-mingw-w64-x86-64-posix wine64 tcl python3 autoconf automake libtool nsis)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs from another source brings its own npm; Debian's node needs Debian's npm.
if ((test)) && ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((windows)); then
  # The WebView2 SDK is a NuGet package: Debian has no NuGet client, so the machine's dotnet
  # (with its configured package source) fetches it.
  if ! command -v dotnet >/dev/null 2>&1; then
    echo "missing: dotnet (the .NET SDK's NuGet client, not a Debian package), for the WebView2 SDK of the Windows build: install the .NET SDK and configure a NuGet source" >&2
    exit 1
  fi
  scripts/windows-deps.sh
fi

if ((test)) && [[ -f tests/page/package.json && ! -d tests/page/node_modules/playwright-core ]]; then
  (cd tests/page && npm ci --no-audit --no-fund --loglevel=error)
fi
