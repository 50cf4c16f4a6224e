#!/usr/bin/env bash
# check_wide_kernels.sh LIBRARY...
# The wide-lane kernels (src/*/lanes_avx2.cpp, lanes_avx512.cpp) are
# compiled for instructions that not every processor has, and run only
# where the code that calls them finds those instructions. A weak function
# in one of their objects (an inline function or a template instantiated
# there and not inlined) could be the copy the linker keeps for the whole
# program, which would then run the wide instructions anywhere. So their
# objects may define, besides their entry points and data, only weak
# functions that take or return wide vectors (which no other code calls).
# Exits 1 and lists the others when there are any.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 LIBRARY..." >&2; exit 2; }
symbols=$(nm -A -C --defined-only "$@" | grep -E '_avx(2|512)\.cpp\.o:' || true)
if [ -z "$symbols" ]; then
  echo "no wide-kernel objects found in $*" >&2
  exit 2
fi
# "archive:member:address type name": weak functions (W, w) whose name
# mentions no vector of four or eight doubles.
found=$(echo "$symbols" | sed -nE 's/^([^ ]*):[0-9a-f]+ [Ww] (.*)$/\1 \2/p' | grep -vE '__vector\((4|8)\)' | sort -u || true)
if [ -n "$found" ]; then
  echo "weak functions in the wide-kernel objects that other code could call:"
  echo "$found"
  exit 1
fi
echo "the wide-kernel objects define no function other code could call but their entry points"
