#!/usr/bin/env bash
# bench/bridge_roundtrip.sh
#
# Round trips of bound calls through the real window's native bridge and over browser mode's
# loopback HTTP, side by side (bench/bridge_roundtrip.mjs), on a private desktop
# (tests/support/with-desktop.sh). CALLS (default 1000) and TRACKS (default 20) set the size.
#
# Uses the binary of BUILD_DIR (default build/default); build it first:
#   cmake --build --preset default --target velmora
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${WITH_DESKTOP_TMP:-}" ]]; then
  exec "$root/tests/support/with-desktop.sh" "$0" "$@"
fi
build=${BUILD_DIR:-$root/build/default}
export VELMORA_BIN="$build/host/velmora"
[[ -x "$VELMORA_BIN" ]] || { echo "missing $VELMORA_BIN (build it first)" >&2; exit 1; }
exec node "$root/bench/bridge_roundtrip.mjs"
