#!/usr/bin/env bash
# check_library_state.sh LIBRARY...
# Lists the writable data of the library core's object files: objects in
# .data, .bss and their thread-local kin. The library keeps no state of its
# own between calls, so the list must be empty. Left out: .data.rel.ro (read
# only once relocated) and the compiler's DW.ref entries (the exception
# tables' pointers to type information, filled in by the loader).
# Exits 1 and prints the symbols when there are any.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 LIBRARY..." >&2; exit 2; }
found=$(objdump -t "$@" | awk '
  / O / {
    sec = ""
    for (i = 1; i <= NF; i++) if ($i ~ /^\./) { sec = $i; break }
    if (sec ~ /^\.(data|bss|tdata|tbss)(\.|$)/ && sec !~ /^\.data\.rel\.ro/ && $NF !~ /^DW\.ref\./)
      print sec, $NF
  }' | sort -u)
if [ -n "$found" ]; then
  echo "writable data in the library core:"
  echo "$found" | c++filt
  exit 1
fi
echo "no writable data in the library core"
