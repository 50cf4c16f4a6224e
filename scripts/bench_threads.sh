#!/usr/bin/env bash
# Whole-process wall time with one thread and with the default number, on an
# idle machine and with one competing busy process, side by side:
#   scripts/bench_threads.sh [-n REPS] [--before BUILD_DIR]
# Prints, for each setting, the median of REPS runs (default 11) with one
# thread and with the default, their ratio (above 1: the default is faster)
# and the peak resident set. With --before, the programs of another build
# directory (an earlier revision, say from `git worktree add`) run in the
# same batch, each repetition alternating between the two, and each row
# shows both. The machine's speed drifts by 10-30 % between batches, so only
# figures of one batch compare. Times are from the start of each process to
# its end (scripts/time_runs.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
reps=11
before=""
while [ $# -gt 0 ]; do
  case "$1" in
    -n) reps=$2; shift 2 ;;
    --before) before=$(cd "$2" && pwd); shift 2 ;;
    *) echo "usage: $0 [-n REPS] [--before BUILD_DIR]" >&2; exit 2 ;;
  esac
done
builds=("$root/build")
labels=("now")
if [ -n "$before" ]; then
  builds=("$before" "$root/build")
  labels=("before" "now")
fi
work=$(mktemp -d)
busy=""
cleanup() {
  [ -n "$busy" ] && kill "$busy" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# row LABEL PROGRAM ARGS...: PROGRAM is shf72ge or shf, found in each build.
# The runs of all builds and both thread settings alternate (scripts/time_runs.py
# starts them without copying a shell, which costs milliseconds here).
row() {
  local label=$1 program=$2
  shift 2
  local variants=() b
  for b in "${!builds[@]}"; do
    variants+=("OMP_NUM_THREADS=1@${builds[$b]}/$program" "SHF_BENCH=default@${builds[$b]}/$program")
  done
  local medians
  mapfile -t medians < <(/usr/bin/python3 "$root/scripts/time_runs.py" "$reps" "${variants[@]}" -- "$@")
  for b in "${!builds[@]}"; do
    local one=${medians[$((2 * b))]} def=${medians[$((2 * b + 1))]} rss
    /usr/bin/time -f "%M" -o rss.txt "${builds[$b]}/$program" "$@" >/dev/null 2>&1 || true
    rss=$(tail -1 rss.txt)
    printf '%-30s %-5s %-6s one thread %s ms  default %s ms  ratio %s  peak RSS %6d KB\n' "$label" "$load" \
      "${labels[$b]}" "$(awk -v t="$one" 'BEGIN { printf "%6.1f", t / 1000 }')" \
      "$(awk -v t="$def" 'BEGIN { printf "%6.1f", t / 1000 }')" \
      "$(awk -v a="$one" -v b="$def" 'BEGIN { printf "%.2f", a / b }')" "$rss"
  done
}

suite() {
  row "shf72ge SLy4 1 1 8 1.8 14 14" shf72ge SLy4 1 1 8 1.8 14 14
  row "shf72ge SLy4 1 1 30 1.8 14 14" shf72ge SLy4 1 1 30 1.8 14 14
  row "shf run --nucleus 208Pb" shf run --nucleus 208Pb
}

# The calculation of the ndim-30 setting alone, in one process (no process
# start, files or output; bench/bench_shf.cpp BM_Ndim30), with the programs'
# waiting: the medians of REPS repetitions on one thread and on the default.
in_process() {
  local bench="$root/build/shf_bench"
  [ -x "$bench" ] || return 0
  OMP_WAIT_POLICY=passive GOMP_SPINCOUNT=10000 "$bench" --benchmark_filter='^BM_Ndim30/' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    /usr/bin/python3 -c '
import json, sys
runs = {r["run_name"]: r["real_time"] for r in json.load(sys.stdin)["benchmarks"] if r.get("aggregate_name") == "median"}
one, default = runs["BM_Ndim30/1/real_time"], runs["BM_Ndim30/0/real_time"]
print("%-30s %-5s %-6s one thread %6.1f ms  default %6.1f ms  ratio %.2f  (calculation in the process)"
      % ("SLy4 1 1 30 1.8 14 14", "idle", "now", one, default, one / default))'
}

load=idle
suite
in_process
# One busy process competing for the cores.
( while :; do :; done ) &
busy=$!
load=busy
suite
