#!/usr/bin/env bash
# Whole-process wall time with one thread and with the default number, on an
# idle machine and with one competing busy process, side by side:
#   scripts/bench_threads.sh [-n REPS]
# Prints the median of REPS runs (default 11) of each setting and the ratio
# one thread / default (above 1: the default is faster).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
reps=11
if [ "${1:-}" = "-n" ]; then reps=$2; shift 2; fi
work=$(mktemp -d)
busy=""
cleanup() {
  [ -n "$busy" ] && kill "$busy" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# Median wall time [ms] of reps runs of the command with the environment entry.
median() {
  local env_entry=$1 times=() t
  shift
  TIMEFORMAT=%3R
  for ((i = 0; i < reps; i++)); do
    t=$( { time env "$env_entry" "$@" >/dev/null; } 2>&1 )
    times+=("$((10#${t/./}))")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((reps / 2 + 1))p"
}

row() {
  local label=$1 one def
  shift
  one=$(median OMP_NUM_THREADS=1 "$@")
  def=$(median SHF_BENCH=default "$@")
  printf '%-34s %-5s one thread %5d ms  default %5d ms  ratio %s\n' "$label" "$load" "$one" "$def" \
    "$(awk -v a="$one" -v b="$def" 'BEGIN { printf "%.2f", a / b }')"
}

suite() {
  row "shf72ge SLy4 1 1 8 1.8 14 14" "$root/build/shf72ge" SLy4 1 1 8 1.8 14 14
  row "shf72ge SLy4 1 1 30 1.8 14 14" "$root/build/shf72ge" SLy4 1 1 30 1.8 14 14
  row "shf run --nucleus 208Pb" "$root/build/shf" run --nucleus 208Pb
}

load=idle
suite
# One busy process competing for the cores.
( while :; do :; done ) &
busy=$!
load=busy
suite
