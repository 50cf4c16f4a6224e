#!/usr/bin/env bash
# Times the whole program over repeated runs and prints the median wall time
# and the peak resident set.
#   scripts/bench.sh                 standard run, 21 repetitions
#   scripts/bench.sh -n 11 SkMs 1 0 8 1.8 14 14
#   scripts/bench.sh --ndim-table    median for ndim 4, 8, 12, 16, 20, 30
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
exe="$root/build/shf72ge"
reps=21
if [ "${1:-}" = "-n" ]; then reps=$2; shift 2; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Median wall time of `reps` runs of the arguments (bash's own timer, so no
# helper process is timed with the program), then the peak resident set of
# one more run.
measure() {
  local times=() t med rss
  TIMEFORMAT=%3R
  for ((i = 0; i < reps; i++)); do
    t=$( { time "$exe" "$@" >/dev/null; } 2>&1 )
    times+=("${t/./}")
  done
  med=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$((reps / 2 + 1))p")
  med=$((10#$med))
  /usr/bin/time -f "%M" -o rss.txt "$exe" "$@" >/dev/null
  rss=$(tail -1 rss.txt)
  printf '%s  median %d ms over %d runs, peak RSS %d KB\n' "$*" "$med" "$reps" "$rss"
}

if [ "${1:-}" = "--ndim-table" ]; then
  for nd in 4 8 12 16 20 30; do measure SLy4 1 1 "$nd" 1.8 14 14; done
elif [ $# -eq 0 ]; then
  measure SLy4 1 1 8 1.8 14 14
else
  measure "$@"
fi
