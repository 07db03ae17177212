#!/usr/bin/env bash
# Runs a Windows program under Wine on a private X desktop of its own (with-desktop.sh: Xvfb,
# openbox, a fresh HOME), for the tests of windows, the tray and the pointer:
#   wine-desktop.sh <prefix folder> <program.exe> [arguments...]
# Wine's processes of the prefix (its desktop, its tray) belong to the display they started
# on, so they are ended when the program ends, and the next run starts on its own display.
# Runs that share a prefix must not overlap (CTest's RESOURCE_LOCK sees to that).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [[ "${1:-}" == "--on-desktop" ]]; then
  shift
  prefix="$1"
  "$here/wine-run.sh" "$@"
  status=$?
  wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
  WINEPREFIX="$prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null
  exit "$status"
fi
exec "$here/with-desktop.sh" "$0" --on-desktop "$@"
