#!/usr/bin/env bash
# bench/startup_memory.sh [--data] [RUNS]
#
# The panel's cold start and its memory, side by side with a bare GTK + WebKit window showing
# an empty page (bench/bare_webview.cpp), in one run on a private desktop
# (tests/support/with-desktop.sh). For each program, RUNS times (default 3), it measures:
#   ready  milliseconds from starting the process to "page ready": the page's first call has
#          been answered inside the page (the panel: its first bound call, made by the page
#          shell at start; the bare window: its script's one message to the host);
#   PSS    the proportional set size summed over the process and every process it started
#          (WebKit's web and network processes), from /proc/PID/smaps_rollup, sampled
#          SETTLE seconds (default 3) after ready.
# and prints the medians, then the panel's ratios to the bare window with the same WebKit
# settings and to the bare window with WebKit's defaults (the effect of the settings chosen).
# The panel starts as on any working day: on an empty data folder that it has started before
# (bench/fill_data_folder.cpp --empty), made once into BUILD_DIR/bench-empty and copied before
# each run. The row "Velmora (new folder)" is the first start after installing, which also
# creates the folder and its databases.
# With --data the panel is also started on a data folder of years of use (5,000 tracks, 10,000
# notes, 1,000 companies, 5,000 documents, 1,000 vault entries), made the same way into
# BUILD_DIR/bench-data, and its ratio to the empty folder is printed.
#
# Uses the binaries of BUILD_DIR (default build/default); build them first:
#   cmake --build --preset default --target velmora bare_webview fill_data_folder
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${WITH_DESKTOP_TMP:-}" ]]; then
  exec "$root/tests/support/with-desktop.sh" "$0" "$@"
fi

large=0
if [[ "${1:-}" == --data ]]; then
  large=1
  shift
fi
runs=${1:-3}
settle=${SETTLE:-3}
build=${BUILD_DIR:-$root/build/default}
velmora="$build/host/velmora"
bare="$build/bench/bare_webview"
for bin in "$velmora" "$bare"; do
  [[ -x "$bin" ]] || { echo "missing $bin (build it first)" >&2; exit 1; }
done
work="$WITH_DESKTOP_TMP/bench"
mkdir -p "$work"
# made_once FOLDER [OPTION]: FOLDER, made by fill_data_folder unless an earlier run made it.
made_once() {
  if [[ ! -e "$1/.complete" ]]; then
    echo "making the data folder $1 once ..." >&2
    rm -rf "$1"
    "$build/bench/fill_data_folder" "${@:2}" "$1"
    touch "$1/.complete"
  fi
}
empty="$build/bench-empty"
made_once "$empty" --empty
filled="$build/bench-data"
((large)) && made_once "$filled"

# shellcheck source=bench/processes.sh
source "$root/bench/processes.sh"

pss_kb() {
  local total=0 pid kb
  for pid in $(descendants "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# measure NAME COMMAND...: prints "ready_ms pss_kb processes"
measure() {
  local name=$1
  shift
  local out="$work/$name.out"
  local t0 pid line ready_at
  t0=$(date +%s%3N)
  setsid "$@" >"$out" 2>"$work/$name.err" &
  pid=$!
  line=""
  for _ in $(seq 1 600); do
    line=$(grep -m1 -E '^ready [0-9]+$' "$out" 2>/dev/null || true)
    [[ -n "$line" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -z "$line" ]]; then
    echo "$name: no ready line; its error output:" >&2
    cat "$work/$name.err" >&2
    kill -KILL -- "-$pid" 2>/dev/null || true
    exit 1
  fi
  ready_at=${line#ready }
  sleep "$settle"
  local pss procs
  pss=$(pss_kb "$pid")
  procs=$(wc -w <<<"$(descendants "$pid")")
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 -- "-$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$((ready_at - t0)) $pss $procs"
}

# start_on FOLDER NAME: measures the panel on a copy of FOLDER (made by fill_data_folder).
start_on() {
  rm -rf "$work/$2"
  cp -a "$1" "$work/$2"
  XDG_CONFIG_HOME="$work/$2/config" VELMORA_REPORT_READY=1 measure "$2" "$velmora" --data-dir "$work/$2/data"
}

# shellcheck source=bench/median.sh
source "$root/bench/median.sh"

declare -A ready pss procs
programs=("bare (WebKit defaults)" "bare (panel settings)" "Velmora (new folder)" "Velmora")
((large)) && programs+=("Velmora (large folder)")
for ((i = 1; i <= runs; i++)); do
  for p in "${programs[@]}"; do
    case "$p" in
      "bare (WebKit defaults)") result=$(measure bare-default "$bare") ;;
      "bare (panel settings)") result=$(measure bare-tuned "$bare" --tuned) ;;
      "Velmora (new folder)")
        rm -rf "$work/new"
        result=$(VELMORA_REPORT_READY=1 measure velmora-new "$velmora" --data-dir "$work/new")
        ;;
      Velmora) result=$(start_on "$empty" velmora) ;;
      "Velmora (large folder)") result=$(start_on "$filled" velmora-large) ;;
    esac
    read -r r m n <<<"$result"
    ready[$p]+="$r "
    pss[$p]+="$m "
    procs[$p]=$n
  done
done

printf '%-24s %10s %12s %10s\n' "program ($runs runs, median)" "ready, ms" "PSS, MiB" "processes"
declare -A med medReady
for p in "${programs[@]}"; do
  r=$(tr ' ' '\n' <<<"${ready[$p]}" | grep . | median)
  m=$(tr ' ' '\n' <<<"${pss[$p]}" | grep . | median)
  med[$p]=$m
  medReady[$p]=$r
  printf '%-24s %10s %12.1f %10s\n' "$p" "$r" "$(awk -v k="$m" 'BEGIN {print k / 1024}')" "${procs[$p]}"
done
awk -v v="${medReady[Velmora]}" -v d="${medReady[bare (WebKit defaults)]}" 'BEGIN {
  printf "Velmora / bare (WebKit defaults): %.2fx ready time (target at most 1.10x)\n", v / d
}'
if ((large)); then
  awk -v l="${medReady[Velmora (large folder)]}" -v e="${medReady[Velmora]}" 'BEGIN {
    printf "Velmora, large folder / empty folder: %.2fx ready time (target at most 1.15x)\n", l / e
  }'
fi
awk -v v="${med[Velmora]}" -v t="${med[bare (panel settings)]}" -v d="${med[bare (WebKit defaults)]}" 'BEGIN {
  printf "Velmora / bare (panel settings): %.2fx PSS\n", v / t
  printf "Velmora / bare (WebKit defaults): %.2fx PSS (target at most 1.10x)\n", v / d
  printf "panel settings / WebKit defaults (bare): %.2fx PSS\n", t / d
}'
