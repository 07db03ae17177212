#!/usr/bin/env bash
# Checks that every outside program the tests and benchmarks start is installed, and names
# the Debian package of each one that is not (scripts/setup-debian.sh --test installs them
# all). Run by CTest and by `scripts/dev test` before the tests.
set -uo pipefail
cd "$(dirname "$0")/../.."

# program-or-file  package  who needs it
needs=(
  "Xvfb                  xvfb               the private desktop (tests/support/with-desktop.sh)"
  "xauth                 xauth              the private desktop's X authority"
  "openbox               openbox            the private desktop's window manager"
  "dbus-run-session      dbus-daemon        the private desktop's D-Bus session"
  "dbus-daemon           dbus-daemon        the session-lock test's private bus"
  "xprop                 x11-utils          the private desktop and the X11 shell tests"
  "xrandr                x11-xserver-utils  the X11 shell tests (monitors)"
  "xdotool               xdotool            the X11 shell tests (pointer, hotkey)"
  "/usr/bin/WebKitWebDriver webkit2gtk-driver the desktop end-to-end tests"
  "/usr/bin/chromium     chromium           the page tests"
  "node                  nodejs             the page tests"
  "npm                   npm                the page tests' packages"
  "python3               python3            the Linux shell tests (a script started hidden)"
  "gio                   libglib2.0-bin     the Linux shell tests (opening files)"
  "xdg-open              xdg-utils          the desktop's file opener"
  "ps                    procps             the benchmarks' process trees"
  "faketime              faketime           the page tests (a fixed clock)"
  "rsvg-convert          librsvg2-bin       the package's icons, drawn by the build"
  "dpkg-shlibdeps        dpkg-dev           the package tests (Depends read from the binary)"
  "file                  file               the package tests (CPack finds the binary to strip)"
  "lintian               lintian            the package tests (Debian's checks)"
  "desktop-file-validate desktop-file-utils the package tests (the desktop entry)"
  "appstreamcli          appstream          the package tests (the AppStream metadata)"
  "man                   man-db             the package tests (the manual page)"
  "unshare               util-linux         the package tests (the installed copy's namespace)"
  "mount                 mount              the package tests (the installed copy's namespace)"
)

missing=()
for line in "${needs[@]}"; do
  read -r what package why <<<"$line"
  if [[ "$what" == /* ]]; then
    [[ -x "$what" ]] && continue
  else
    command -v "$what" >/dev/null 2>&1 && continue
  fi
  missing+=("$package")
  echo "missing: $what, for $why: install the Debian package $package" >&2
done
# The page tests preload libfaketime by path.
if ! compgen -G "/usr/lib/*/faketime/libfaketime.so.1" >/dev/null; then
  missing+=(faketime)
  echo "missing: libfaketime.so.1, for the page tests: install the Debian package faketime" >&2
fi
# The calendar export is read back by Python's iCalendar parser, Debian's own Python's.
if ! /usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1; then
  missing+=(python3-icalendar)
  echo "missing: the Python module icalendar, for the calendar export tests: install the Debian package python3-icalendar" >&2
fi
# The Windows build's installer, and the NuGet client that fetches the WebView2 SDK (the .NET
# SDK is not a Debian package).
if [[ -x scripts/windows-deps.sh ]] && scripts/windows-deps.sh --check; then
  if ! command -v makensis >/dev/null 2>&1; then
    missing+=(nsis)
    echo "missing: makensis, for the Windows installer: install the Debian package nsis" >&2
  fi
elif ! command -v dotnet >/dev/null 2>&1; then
  echo "note: dotnet (the .NET SDK, not from Debian) is missing: the Windows build cannot fetch the WebView2 SDK" >&2
fi
if [[ ! -d tests/page/node_modules/playwright-core ]]; then
  echo "missing: playwright-core, for the page tests: run scripts/setup-debian.sh --test (npm ci in tests/page)" >&2
  npm_missing=1
fi

if ((${#missing[@]})); then
  echo "install with: sudo apt-get install ${missing[*]} (or scripts/setup-debian.sh --test)" >&2
  exit 1
fi
((${npm_missing:-0})) && exit 1
echo "every program the tests start is installed"
