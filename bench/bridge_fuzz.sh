#!/usr/bin/env bash
# bench/bridge_fuzz.sh [SEED] [CALLS]
#
# The bridge fuzz test (tests/host/bridge_fuzz_test.cpp) run longer: CALLS hostile calls
# (default 50000) from SEED (default: the time now, printed so that a failure can be
# replayed) against a fresh `velmora --serve` on a temporary data folder, then the calls per
# second it sustained. The test run itself uses a fixed seed and 2,500 calls.
#
# Uses the binaries of BUILD_DIR (default build/default); build them first:
#   cmake --build --preset default --target velmora bridge_fuzz_test
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/default}
fuzz="$build/tests/host/bridge_fuzz_test"
[[ -x "$fuzz" ]] || { echo "missing $fuzz (build it first)" >&2; exit 1; }

seed=${1:-$(date +%s)}
calls=${2:-50000}
echo "seed $seed, $calls calls"
start=$(date +%s.%N)
VELMORA_FUZZ_SEED=$seed VELMORA_FUZZ_CALLS=$calls "$fuzz" --gtest_brief=1
end=$(date +%s.%N)
awk -v c="$calls" -v s="$start" -v e="$end" \
  'BEGIN { t = e - s; printf "%.1f s, %.0f calls/s (reference: the test run, 2,500 calls, well under a minute)\n", t, c / t }'
