#!/usr/bin/env bash
# bench/notify_at_start.sh [RUNS]
#
# How soon the compact notification window comes up when the program starts on a morning with
# a note due: RUNS times (default 5), on a private desktop (tests/support/with-desktop.sh), the
# program starts collapsed on a data folder whose one track has a step due today
# (bench/fill_data_folder.cpp --due-note), and the milliseconds from starting the process to the
# moment its window is shown at the compact window's width are taken. Prints each run and the
# median beside the target (1,500 ms).
#
# The window is watched from outside, as the user sees it, with xdotool every 10 ms or so; the
# figure is the first poll that saw it, so it is late by at most one poll.
#
# Uses the binaries of BUILD_DIR (default build/default); build them first:
#   cmake --build --preset default --target velmora fill_data_folder
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${WITH_DESKTOP_TMP:-}" ]]; then
  exec "$root/tests/support/with-desktop.sh" "$0" "$@"
fi

runs=${1:-5}
build=${BUILD_DIR:-$root/build/default}
velmora="$build/host/velmora"
fill="$build/bench/fill_data_folder"
for bin in "$velmora" "$fill"; do
  [[ -x "$bin" ]] || { echo "missing $bin (build it first)" >&2; exit 1; }
done
# The compact window's width in pixels at a scale of 1 (kNotifyWidth).
compact_width=364
work="$WITH_DESKTOP_TMP/bench"
mkdir -p "$work"
# Made today, so that its step is due today.
"$fill" --due-note "$work/due"

# shown_compact PID: succeeds once a visible window of PID has the compact window's width.
shown_compact() {
  local w width
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    width=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')
    [[ "$width" == "$compact_width" ]] && return 0
  done
  return 1
}

# shellcheck source=bench/median.sh
source "$root/bench/median.sh"

times=()
for ((i = 1; i <= runs; i++)); do
  rm -rf "$work/run"
  cp -a "$work/due" "$work/run"
  t0=$(date +%s%3N)
  XDG_CONFIG_HOME="$work/run/config" setsid "$velmora" --data-dir "$work/run/data" \
    >"$work/velmora.out" 2>"$work/velmora.err" &
  pid=$!
  shown=""
  for _ in $(seq 1 1000); do
    if shown_compact "$pid"; then
      shown=$(date +%s%3N)
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
  done
  kill -TERM -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [[ -z "$shown" ]]; then
    echo "run $i: the compact window did not come up; the program's error output:" >&2
    cat "$work/velmora.err" >&2
    exit 1
  fi
  times+=($((shown - t0)))
  echo "run $i: ${times[-1]} ms"
done
m=$(printf '%s\n' "${times[@]}" | median)
echo "compact notification window at start ($runs runs, median): $m ms (target at most 1,500 ms)"
