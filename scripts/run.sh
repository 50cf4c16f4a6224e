#!/usr/bin/env bash
# Builds the program and runs it in the current directory.
# Without arguments it runs the standard setting SLy4 1 1 8 1.8 14 14.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
if [ $# -eq 0 ]; then set -- SLy4 1 1 8 1.8 14 14; fi
exec "$root/build/shf72ge" "$@"
