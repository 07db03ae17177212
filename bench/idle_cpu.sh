#!/usr/bin/env bash
# bench/idle_cpu.sh [SECONDS]
#
# The program's CPU use while it sits idle on a private desktop (tests/support/with-desktop.sh)
# with the panel collapsed to its edge tab and the edge watcher polling the pointer: the
# processor time of the program's own process, and of it with every process it started
# (WebKit's web and network processes), over SECONDS (default 30) once start-up has settled,
# printed as seconds of CPU and as a share of one core.
#
# Uses the binary of BUILD_DIR (default build/default); build it first:
#   cmake --build --preset default --target velmora
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${WITH_DESKTOP_TMP:-}" ]]; then
  exec "$root/tests/support/with-desktop.sh" "$0" "$@"
fi

seconds=${1:-30}
build=${BUILD_DIR:-$root/build/default}
velmora="$build/host/velmora"
[[ -x "$velmora" ]] || { echo "missing $velmora (build it first)" >&2; exit 1; }
work="$WITH_DESKTOP_TMP/bench"
mkdir -p "$work/data"
ticks=$(getconf CLK_TCK)

# shellcheck source=bench/processes.sh
source "$root/bench/processes.sh"

# Clock ticks of user and system time of the processes given.
cpu_ticks() {
  local total=0 pid t
  for pid in "$@"; do
    # Fields 14 and 15 of /proc/PID/stat, counted after the command name's closing parenthesis.
    t=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{print $12 + $13}' || true)
    total=$((total + ${t:-0}))
  done
  echo "$total"
}

"$velmora" --data-dir "$work/data" >"$work/out" 2>"$work/err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
# The pointer rests away from every edge; start-up (page load, calendar, scheduler) settles.
xdotool mousemove 960 540 >/dev/null 2>&1 || true
sleep 5
kill -0 "$pid" 2>/dev/null || { echo "velmora ended early:" >&2; cat "$work/err" >&2; exit 1; }

tree=$(descendants "$pid")
own0=$(cpu_ticks "$pid")
all0=$(cpu_ticks $tree)
sleep "$seconds"
own1=$(cpu_ticks "$pid")
all1=$(cpu_ticks $tree)

awk -v own=$((own1 - own0)) -v all=$((all1 - all0)) -v hz="$ticks" -v s="$seconds" 'BEGIN {
  printf "idle over %d s (panel collapsed, edge watcher polling every 50 ms)\n", s
  printf "  velmora process:         %.2f s CPU = %.3f%% of one core\n", own / hz, 100 * own / hz / s
  printf "  with its WebKit helpers: %.2f s CPU = %.3f%% of one core\n", all / hz, 100 * all / hz / s
}'
