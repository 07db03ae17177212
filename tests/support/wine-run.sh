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
# Wine writes system.reg early in its first start, so a mark of our own, written once the
# first start has ended, tells a ready prefix from one being made.
ready="$prefix/.ready"
server="$(dirname "$wine")/wineserver"
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
if [[ ! -f "$ready" ]]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
  "$server" -w 9>&- || true
  touch "$ready"
fi
# Wine's services outlive the program that started them and keep its output open: started by
# a test, they would hold that test's output until the server ends, and the test would seem to
# hang. So the server and its services are started here, on no output, and kept a minute past
# the last program (Debian's server otherwise stops the moment its last program ends), which
# serves a whole run of tests. None of them may hold the lock's descriptor either.
if "$server" -p60 </dev/null >/dev/null 2>&1 9>&-; then
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
exec "$wine" "$@"
