#!/usr/bin/env python3
"""The whole chart of one force, timed: runs, failures, wall time, runs per second.

    PYTHONPATH=build/python scripts/bench_chart.py [--force SLy4] [--all] [--z 8-120]
        [--workers N | --scheduler tcp://HOST:PORT] [--out DIR]

Every run is computed (DIR is emptied first; default: a temporary directory),
no pictures. Prints one line per quantity, and the load average of the
machine before and after (the machine may be shared: the wall time is only as
good as the cores the runs had).
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

import shf
from shf import charts


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--force", default="SLy4")
    p.add_argument("--all", action="store_true", help="odd nuclei too (default: even-even)")
    p.add_argument("--z", default="8-120")
    p.add_argument("--workers", type=int, help="local cluster size (default: one per core)")
    p.add_argument("--scheduler", help="an existing Dask scheduler instead of a local cluster")
    p.add_argument("--out", help="results directory (emptied first; default: a temporary one, removed)")
    a = p.parse_args()
    out = a.out or tempfile.mkdtemp(prefix="bench_chart_")
    shutil.rmtree(out, ignore_errors=True)
    workers = None
    if a.scheduler:
        from distributed import Client
        with Client(a.scheduler, timeout="30s") as c:
            workers = len(c.scheduler_info()["workers"])
    else:
        workers = a.workers or os.cpu_count()
    load = os.getloadavg()
    start = time.monotonic()
    summary = shf.chart(a.force, out, z=a.z, even_even=not a.all, scheduler=a.scheduler, workers=a.workers,
                        progress=False, plots=False)
    wall = time.monotonic() - start
    f = summary.data["per_force"][a.force]
    kind = "all nuclei" if a.all else "even-even"
    print(f"chart: {a.force}, Z {a.z}, {kind}, {workers} workers "
          f"({'scheduler ' + a.scheduler if a.scheduler else 'local cluster'})")
    print(f"runs: {summary.runs}")
    print(f"failures: {len(f['failed'])} failed, {len(f['not_converged'])} not converged")
    print(f"unbound (beyond a drip line): {len(f['unbound'])}")
    print(f"bound: {f['bound']['even_even']} even-even" + ("" if not a.all else f", {f['bound']['all']} in all"))
    print(f"wall: {wall:.1f} s (the whole call, with the cluster's start and the summary)")
    print(f"runs per second: {summary.runs / wall:.1f} ({summary.runs / wall / workers:.1f} per worker)")
    print(f"load average before: {load[0]:.2f}, after: {os.getloadavg()[0]:.2f} (cores: {os.cpu_count()})")
    for e in f["failed"] + f["not_converged"]:
        print(f"  {e['nucleus']}: {e['error']}")
    if not a.out:
        shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
