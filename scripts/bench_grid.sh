#!/usr/bin/env bash
# The grid calculation of `shf run` against its speed targets: the whole
# process, median of REPS runs (default 21), one thread and the default
# number, both in one batch (scripts/time_runs.py alternates them).
#   scripts/bench_grid.sh [-n REPS] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reps=21
if [ "${1:-}" = "-n" ]; then reps=$2; shift 2; fi
build=${1:-$root/build}
[ -x "$build/shf" ] || "$root/scripts/build.sh" >/dev/null
shf="$build/shf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# label | target one thread [ms] | arguments of shf run
cases=(
  "16O, default accuracy (0.01 MeV)|6|--nucleus 16O"
  "16O, --accuracy 0.001|9|--nucleus 16O --accuracy 0.001"
  "208Pb, default accuracy|20|--nucleus 208Pb"
  "208Pb, --accuracy 0.001|30|--nucleus 208Pb --accuracy 0.001"
  "120Sn, mixed pairing|80|--nucleus 120Sn"
  "119Sn, blocked|320|--nucleus 119Sn"
  "72Ge|-|--nucleus 72Ge"
)
printf '| run | target [ms] | one thread [ms] | default threads [ms] |\n|---|---|---|---|\n'
for c in "${cases[@]}"; do
  IFS='|' read -r label target args <<<"$c"
  # shellcheck disable=SC2086
  mapfile -t t < <(/usr/bin/python3 "$root/scripts/time_runs.py" "$reps" "OMP_NUM_THREADS=1@$shf" \
    "SHF_BENCH=default@$shf" -- run $args --quiet --out "$work")
  printf '| `shf run %s` (%s) | %s | %.1f | %.1f |\n' "$args" "$label" "$target" \
    "$(echo "${t[0]} / 1000" | bc -l)" "$(echo "${t[1]} / 1000" | bc -l)"
done
