#!/usr/bin/env bash
# Records the stored outputs (tests/stored/<name>/) of every case listed in
# tests/stored/cases.txt with the freshly built program, one thread.
# This is the only way they change: commit the result with the reason.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
cases=$root/tests/stored/cases.txt
grep -v -E '^(#|\s*$)' "$cases" | while read -r name args; do
  rm -rf "${root:?}/tests/stored/$name"
  mkdir "$root/tests/stored/$name"
  # shellcheck disable=SC2086
  OMP_NUM_THREADS=1 "$root/tests/stored/run_case.sh" "$root/build/shf72ge" "$root/tests/stored/$name" $args
  echo "$name: status $(cat "$root/tests/stored/$name/status"), $(ls "$root/tests/stored/$name" | wc -l) files"
done
