#!/usr/bin/env bash
# run_case.sh PROGRAM DIR [ARGS...]
# Runs PROGRAM with ARGS in the empty directory DIR and leaves there the files
# it wrote, "stdout" with the time of day and date masked, and "status".
set -u
prog=$1 dir=$2
shift 2
cd "$dir" || exit 2
"$prog" "$@" < /dev/null > stdout.raw 2> /dev/null
echo $? > status
sed -E 's#[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}/[0-9]{2}#hh:mm:ss MM/DD#' stdout.raw > stdout
rm -f stdout.raw
