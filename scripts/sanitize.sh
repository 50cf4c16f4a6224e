#!/usr/bin/env bash
# Builds with a sanitizer and runs the whole test suite and the standard run.
#   scripts/sanitize.sh          AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   scripts/sanitize.sh thread   ThreadSanitizer (build-tsan/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
kind=${1:-address}
case "$kind" in
  address)
    dir="$root/build-asan"
    cmake -S "$root" -B "$dir" -DSHF_SANITIZE=ON >/dev/null
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  thread)
    # GCC's OpenMP runtime is not instrumented, so the sanitizer cannot see
    # its barriers; clang's runtime describes them to it through its tool
    # interface (libarcher).
    if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/libarcher.so >/dev/null 2>&1; then
      if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libomp-dev >/dev/null
      else
        echo "ThreadSanitizer needs clang and libomp-dev: sudo apt-get install clang libomp-dev" >&2
        exit 1
      fi
    fi
    dir="$root/build-tsan"
    cmake -S "$root" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DSHF_TSAN=ON >/dev/null
    OMP_TOOL_LIBRARIES=$(ls /usr/lib/llvm-*/lib/libarcher.so | tail -1)
    export OMP_TOOL_LIBRARIES
    export TSAN_OPTIONS="halt_on_error=1:ignore_noninstrumented_modules=1"
    ;;
  *)
    echo "usage: $0 [address|thread]" >&2
    exit 2
    ;;
esac
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && ctest --output-on-failure -j "$(nproc)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$dir/shf72ge" SLy4 1 1 8 1.8 14 14)
echo "sanitizer ($kind): test suite and standard run clean"
