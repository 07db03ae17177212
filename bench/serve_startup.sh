#!/usr/bin/env bash
# bench/serve_startup.sh [RUNS]
#
# Browser mode's start on Linux and on Windows under Wine, side by side: milliseconds from
# starting `velmora --serve --port 0` on a new data folder to its address line, RUNS times
# each (default 5), medians printed. Beside them, Wine's own start (`cmd /c exit` in the same
# prefix), which the Windows figure includes. No target: the figure only shows that nothing
# out of proportion happens under Wine.
#
# Uses build/default/host/velmora and build/windows/host/velmora.exe (BUILD_DIR and
# WINDOWS_BUILD_DIR to change them); build both first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
linux="${BUILD_DIR:-$root/build/default}/host/velmora"
windows="${WINDOWS_BUILD_DIR:-$root/build/windows}/host/velmora.exe"
for bin in "$linux" "$windows"; do
  [[ -f "$bin" ]] || { echo "missing $bin (build it first)" >&2; exit 1; }
done
work=$(mktemp -d)
prefix="$work/wineprefix"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wine_run=("$root/tests/support/wine-run.sh" "$prefix")

# until_line PATTERN COMMAND...: milliseconds until COMMAND prints a line matching PATTERN.
until_line() {
  local pattern=$1
  shift
  local out="$work/out" t0 pid
  : >"$out"
  t0=$(date +%s%3N)
  setsid "$@" >"$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 1 1200); do
    grep -qE "$pattern" "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  local t1
  t1=$(date +%s%3N)
  grep -qE "$pattern" "$out" || { echo "no line matching $pattern from $*" >&2; exit 1; }
  kill -TERM -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $((t1 - t0))
}

# exit_ms COMMAND...: milliseconds until COMMAND ends.
exit_ms() {
  local t0
  t0=$(date +%s%3N)
  "$@" >/dev/null 2>&1 || true
  echo $(($(date +%s%3N) - t0))
}

# Wine shows the Linux root as drive Z:.
winepath_dir() { echo "Z:${1//\//\\}"; }

# shellcheck source=bench/median.sh
source "$root/bench/median.sh"

# The prefix is made once, outside the figures, and its server kept running as it would be
# on a desktop that has started a Windows program before.
"${wine_run[@]}" cmd /c exit >/dev/null 2>&1 || true
WINEPREFIX="$prefix" wineserver -p 2>/dev/null || true

declare -a lx wn wine
address='127\.0\.0\.1:[0-9]+/\?token='
for ((i = 1; i <= runs; i++)); do
  lx+=("$(until_line "$address" "$linux" --serve --port 0 --data-dir "$work/linux-$i")")
  wn+=("$(until_line "$address" "${wine_run[@]}" "$windows" --serve --port 0 --data-dir "$(winepath_dir "$work/windows-$i")")")
  wine+=("$(exit_ms "${wine_run[@]}" cmd /c exit)")
done
printf '%-44s %10s\n' "browser mode's start ($runs runs, median)" "ms"
printf '%-44s %10s\n' "Linux: velmora --serve" "$(printf '%s\n' "${lx[@]}" | median)"
printf '%-44s %10s\n' "Windows under Wine: velmora.exe --serve" "$(printf '%s\n' "${wn[@]}" | median)"
printf '%-44s %10s\n' "  of which Wine's own start (cmd /c exit)" "$(printf '%s\n' "${wine[@]}" | median)"
