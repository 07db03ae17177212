#!/usr/bin/env bash
# bench/idle_cpu.sh [SECONDS]
#
# The program's CPU use while it sits idle on a private desktop (tests/support/with-desktop.sh)
# with the panel collapsed to its edge tab, run twice side by side: with the edge watcher
# waiting for the pointer to move (as it runs) and polling it every 50 ms (VELMORA_EDGE_POLL,
# the reference). For each: the processor time of the program's own process, and of it with
# every process it started (WebKit's web and network processes), over SECONDS (default 60)
# once start-up has settled, as a share of one core, and how often the program's threads
# were woken. The target: the program at or below 0.05 % of one core and at least 10 times
# below polling.
#
# Uses the binary of BUILD_DIR (default build/default); build it first:
#   cmake --build --preset default --target velmora
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${WITH_DESKTOP_TMP:-}" ]]; then
  exec "$root/tests/support/with-desktop.sh" "$0" "$@"
fi

seconds=${1:-60}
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

# Times the threads of the process were scheduled in: the second field after the run and wait
# times in /proc/PID/task/*/schedstat.
wakeups() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $3} END {print n + 0}'
}

# Runs the panel idle for $seconds with the environment given; prints
# "<own ticks> <all ticks> <wake-ups>".
measure() {
  local pid tree own0 all0 wake0 own1 all1 wake1
  rm -rf "$work/data" && mkdir -p "$work/data"
  env "$@" "$velmora" --data-dir "$work/data" >"$work/out" 2>"$work/err" &
  pid=$!
  # The pointer rests away from every edge; start-up (page load, calendar, scheduler) settles.
  xdotool mousemove 960 540 >/dev/null 2>&1 || true
  sleep 5
  kill -0 "$pid" 2>/dev/null || { echo "velmora ended early:" >&2; cat "$work/err" >&2; exit 1; }
  tree=$(descendants "$pid")
  own0=$(cpu_ticks "$pid"); all0=$(cpu_ticks $tree); wake0=$(wakeups "$pid")
  sleep "$seconds"
  own1=$(cpu_ticks "$pid"); all1=$(cpu_ticks $tree); wake1=$(wakeups "$pid")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  echo "$((own1 - own0)) $((all1 - all0)) $((wake1 - wake0))"
}

read -r own all wake < <(measure VELMORA_EDGE_POLL=)
read -r pown pall pwake < <(measure VELMORA_EDGE_POLL=1)

awk -v own="$own" -v all="$all" -v wake="$wake" -v pown="$pown" -v pall="$pall" -v pwake="$pwake" \
    -v hz="$ticks" -v s="$seconds" 'BEGIN {
  share = 100 * own / hz / s; pshare = 100 * pown / hz / s
  printf "idle over %d s, panel collapsed             waiting for motion   polling every 50 ms (reference)\n", s
  printf "  velmora process, %% of one core            %8.3f %%           %8.3f %%\n", share, pshare
  printf "  with its WebKit helpers, %% of one core    %8.3f %%           %8.3f %%\n", 100 * all / hz / s, 100 * pall / hz / s
  printf "  wake-ups of the program'\''s threads         %8d             %8d\n", wake, pwake
  printf "target: velmora at or below 0.050 %% and at least 10x below polling: %s (%s)\n",
         (share <= 0.05 && (pown == 0 || own * 10 <= pown)) ? "met" : "NOT met",
         own == 0 ? "no CPU ticks measured" : sprintf("%.1fx below", pown / own)
}'
