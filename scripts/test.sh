#!/usr/bin/env bash
# Builds everything and runs the whole test suite: ctest, then the Python
# module's tests (pytest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
cd "$root"
# pytest's status 5 (no test collected) is a failure here too.
status=0
PYTHONPATH="$root/build/python${PYTHONPATH:+:$PYTHONPATH}" /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests || status=$?
if [ $status -eq 5 ]; then echo "pytest collected no test" >&2; exit 1; fi
exit $status
