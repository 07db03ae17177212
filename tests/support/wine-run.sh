#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of its own, quietly:
#   wine-run.sh <prefix folder> <program.exe> [arguments...]
# The prefix is made on first use (Wine's first start takes some seconds); concurrent first
# uses wait for one another.
set -euo pipefail
prefix="$(realpath -m "$1")"  # Wine takes an absolute prefix only
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
if [[ ! -f "$prefix/system.reg" ]]; then
  mkdir -p "$prefix"
  exec 9>"$prefix.lock"
  flock 9
  [[ -f "$prefix/system.reg" ]] || { "$wine" wineboot --init >/dev/null 2>&1; "$(dirname "$wine")/wineserver" -w || true; }
  exec 9>&-
fi
exec "$wine" "$@"
