#!/usr/bin/env bash
# bench/soak.sh [MINUTES]
#
# The real window on a private desktop (tests/support/with-desktop.sh) for MINUTES (default
# 20, at least 2) with a tab switch, a bound call and a track edit every second; prints the
# PSS and the dirty private memory of all its processes for each minute and their growth from the
# first minute to the last (bench/soak.mjs).
#
# Uses the binary of BUILD_DIR (default build/default); build it first:
#   cmake --build --preset default --target velmora
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${WITH_DESKTOP_TMP:-}" ]]; then
  exec "$root/tests/support/with-desktop.sh" "$0" "$@"
fi
build=${BUILD_DIR:-$root/build/default}
export VELMORA_BIN="$build/host/velmora" MINUTES=${1:-20}
[[ -x "$VELMORA_BIN" ]] || { echo "missing $VELMORA_BIN (build it first)" >&2; exit 1; }
exec node "$root/bench/soak.mjs"
