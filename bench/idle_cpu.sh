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

# shellcheck source=bench/processes.sh
source "$root/bench/processes.sh"

# One line per thread of the processes given: "<pid>/<tid> <ns on the CPU> <times scheduled in>",
# from /proc/PID/task/*/schedstat. Nanoseconds, because clock ticks (10 ms) are too coarse for
# a program that should run for a few milliseconds a minute.
thread_stats() {
  local pid task
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      read -r run _ slices <"$task/schedstat" 2>/dev/null && echo "$pid/${task##*/} $run $slices"
    done
  done
}

# What the threads alive at the end used since the first snapshot (a thread started in between
# counts from zero): "<ns> <times scheduled in> <threads that ended in between>". A thread that
# ended took its last figures with it; the count says how many did.
usage_between() {
  awk 'NR == FNR { run[$1] = $2; slices[$1] = $3; next }
       { ns += $2 - run[$1]; n += $3 - slices[$1]; seen[$1] = 1 }
       END { for (t in run) if (!(t in seen)) gone++; printf "%d %d %d\n", ns, n, gone }' "$1" "$2"
}

# Runs the panel idle for $seconds with the environment given; prints
# "<own ns> <own wake-ups> <own threads ended> <ns with its helpers>".
measure() {
  local pid tree
  rm -rf "$work/data" && mkdir -p "$work/data"
  env "$@" "$velmora" --data-dir "$work/data" >"$work/out" 2>"$work/err" &
  pid=$!
  # The pointer rests away from every edge; start-up (page load, calendar, scheduler) settles.
  xdotool mousemove 960 540 >/dev/null 2>&1 || true
  sleep 5
  kill -0 "$pid" 2>/dev/null || { echo "velmora ended early:" >&2; cat "$work/err" >&2; exit 1; }
  tree=$(descendants "$pid")
  thread_stats "$pid" >"$work/own0"; thread_stats $tree >"$work/all0"
  sleep "$seconds"
  thread_stats "$pid" >"$work/own1"; thread_stats $tree >"$work/all1"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  local all
  read -r all _ < <(usage_between "$work/all0" "$work/all1")
  echo "$(usage_between "$work/own0" "$work/own1") $all"
}

read -r own wake gone all < <(measure VELMORA_EDGE_POLL=)
read -r pown pwake pgone pall < <(measure VELMORA_EDGE_POLL=1)

awk -v own="$own" -v all="$all" -v wake="$wake" -v gone="$gone" -v pown="$pown" -v pall="$pall" -v pwake="$pwake" \
    -v pgone="$pgone" -v s="$seconds" 'BEGIN {
  ns = 1e9 * s
  share = 100 * own / ns; pshare = 100 * pown / ns
  printf "idle over %d s, panel collapsed             waiting for motion   polling every 50 ms (reference)\n", s
  printf "  velmora process, %% of one core            %8.3f %%           %8.3f %%\n", share, pshare
  printf "  with its WebKit helpers, %% of one core    %8.3f %%           %8.3f %%\n", 100 * all / ns, 100 * pall / ns
  printf "  wake-ups of the program'\''s threads         %8d             %8d\n", wake, pwake
  printf "  the program'\''s threads that ended           %8d             %8d\n", gone, pgone
  printf "target: velmora at or below 0.050 %% and at least 10x below polling: %s (%s)\n",
         (share <= 0.05 && (pown == 0 || own * 10 <= pown)) ? "met" : "NOT met",
         own == 0 ? "no CPU time measured" : sprintf("%.1fx below", pown / own)
}'
