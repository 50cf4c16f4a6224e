#!/usr/bin/env bash
# check_case.sh PROGRAM CASES NAME
# Runs case NAME of the list CASES with one thread and with the default number
# of threads and compares everything it leaves, byte for byte, with the
# stored outputs beside the list.
set -u
prog=$1 cases=$2 name=$3
here=$(cd "$(dirname "$0")" && pwd)
stored=$(cd "$(dirname "$cases")" && pwd)/$name
args=$(awk -v n="$name" '$1 == n { $1 = ""; print; exit }' "$cases")
[ -d "$stored" ] || { echo "no stored outputs for $name"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for threads in 1 default; do
  mkdir "$work/$threads"
  if [ "$threads" = 1 ]; then
    # shellcheck disable=SC2086
    OMP_NUM_THREADS=1 "$here/run_case.sh" "$prog" "$work/$threads" $args
  else
    # shellcheck disable=SC2086
    env -u OMP_NUM_THREADS "$here/run_case.sh" "$prog" "$work/$threads" $args
  fi
  if ! diff -r "$stored" "$work/$threads" > "$work/diff.txt"; then
    echo "$name ($threads threads) differs from the stored outputs:"
    head -40 "$work/diff.txt"
    fail=1
  fi
done
[ $fail = 0 ] && echo "$name: identical to the stored outputs"
exit $fail
