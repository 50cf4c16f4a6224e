#!/usr/bin/env bash
# check_wide_kernels.sh LIBRARY...
# The wide-lane kernels (src/*/lanes_avx2.cpp, lanes_avx512.cpp) are
# compiled for instructions that not every processor has, and run only
# where the code that calls them finds those instructions. A weak definition
# in one of their objects (an inline function or a template instantiated
# there and not inlined, a vtable) could be the copy the linker keeps for
# the whole program, which would then run the wide instructions anywhere.
# So their objects may define only their entry points and constant data.
# Exits 1 and lists the weak definitions when there are any.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 LIBRARY..." >&2; exit 2; }
members=$(nm -A --defined-only "$@" 2>/dev/null | grep -cE '_avx(2|512)\.cpp\.o:' || true)
if [ "$members" = 0 ]; then
  echo "no wide-kernel objects found in $*" >&2
  exit 2
fi
found=$(nm -A --defined-only "$@" | grep -E '_avx(2|512)\.cpp\.o:' | awk '$(NF-1) ~ /^[WwVv]$/ { sub(/:[0-9a-f]+$/, "", $1); print $1, $NF }' | sort -u)
if [ -n "$found" ]; then
  echo "weak definitions in the wide-kernel objects:"
  echo "$found" | c++filt
  exit 1
fi
echo "the wide-kernel objects define their entry points and constants only"
