#!/usr/bin/env python3
"""Median wall time of whole runs of a program, several variants side by side.

    time_runs.py REPS VARIANT... -- ARGS...

A VARIANT is ENTRY@PROGRAM: the environment entry NAME=VALUE added for the run
and the program's path. Each repetition runs every variant once (every other
repetition in the reverse order: a run just after another tends to be a little
slower), from the start of the process to its end. Prints one line per
variant: the median in microseconds. The runs are started with posix_spawn,
which copies nothing of this process: a shell's fork costs some milliseconds
on a virtual machine and would be timed with the program.
"""
import os
import statistics
import subprocess
import sys
import time


def main() -> int:
    if "--" not in sys.argv or len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    split = sys.argv.index("--")
    reps = int(sys.argv[1])
    variants = [v.split("@", 1) for v in sys.argv[2:split]]
    args = sys.argv[split + 1:]
    times = [[] for _ in variants]
    for rep in range(reps):
        order = list(range(len(variants)))
        if rep % 2 == 1:
            order.reverse()
        for k in order:
            entry, program = variants[k]
            name, value = entry.split("=", 1)
            env = dict(os.environ)
            env[name] = value
            start = time.perf_counter()
            subprocess.run([program, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=False, close_fds=False)
            times[k].append(time.perf_counter() - start)
    for t in times:
        print(round(statistics.median(t) * 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
