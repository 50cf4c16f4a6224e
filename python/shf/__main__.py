"""python3 -m shf: scans on Dask and plots.

  python3 -m shf scan --nuclei 16O,40Ca|all --forces SLy4,SkMs|all [--b 1.8,2.0] [--ndim 8,12]
                      --out DIR [--scheduler tcp://HOST:PORT] [--workers N]
  python3 -m shf plot run --nucleus 208Pb --force SLy4 --out DIR
  python3 -m shf plot scan DIR [--out DIR]
  python3 -m shf plot matter --forces SLy4,SkMs,... --out DIR
"""
import argparse
import sys

import shf


def _list(kind):
    def parse(text):
        try:
            return [kind(v) for v in text.split(",") if v.strip()]
        except ValueError:
            raise argparse.ArgumentTypeError(f"not a comma-separated list of {kind.__name__}: {text!r}") from None
    return parse


def main(argv=None):
    p = argparse.ArgumentParser(prog="python3 -m shf", description="Scans of Skyrme-Hartree-Fock runs and plots.")
    sub = p.add_subparsers(dest="command", required=True)

    s = sub.add_parser("scan", help="run a grid of calculations on Dask; results.csv and results.jsonl in DIR")
    s.add_argument("--nuclei", required=True, help="comma-separated nuclei, or all")
    s.add_argument("--forces", required=True, help="comma-separated forces, or all")
    s.add_argument("--b", type=_list(float), help="oscillator lengths [fm], comma-separated (default: shf run's)")
    s.add_argument("--ndim", type=_list(int), help="basis sizes, comma-separated (default: shf run's)")
    s.add_argument("--coulomb", choices=["on", "direct", "off"])
    s.add_argument("--method", choices=["grid", "program"])
    s.add_argument("--pairing", choices=["off", "volume", "mixed", "surface", "constant-gap"])
    s.add_argument("--accuracy", type=float, help="[MeV]")
    s.add_argument("--basis-iterations", type=int)
    s.add_argument("--mesh-iterations", type=int)
    s.add_argument("--tol", type=float, help="[MeV]")
    s.add_argument("--out", required=True, metavar="DIR", help="results directory; runs already in it are skipped")
    s.add_argument("--scheduler", metavar="ADDRESS", help="an existing Dask scheduler, tcp://HOST:PORT")
    s.add_argument("--workers", type=int, help="worker processes of the local cluster (default: one per core)")
    s.add_argument("--progress", action=argparse.BooleanOptionalAction, default=None,
                   help="progress bar on standard error (default: on a terminal)")

    pl = sub.add_parser("plot", help="PNG plots of a run or a scan")
    psub = pl.add_subparsers(dest="what", required=True)
    pr = psub.add_parser("run", help="densities, potentials and level scheme of one run")
    pr.add_argument("--nucleus", default=shf.DEFAULTS["nucleus"])
    pr.add_argument("--force", default=shf.DEFAULTS["force"])
    pr.add_argument("--pairing", choices=["off", "volume", "mixed", "surface", "constant-gap"])
    pr.add_argument("--out", required=True, metavar="DIR")
    ps = psub.add_parser("scan", help="differences from experiment against A, one series per force")
    ps.add_argument("dir", metavar="DIR", help="a scan's directory (results.csv)")
    ps.add_argument("--out", metavar="DIR", help="where the PNG files go (default: DIR)")

    pm = psub.add_parser("matter", help="equations of state of symmetric and neutron matter, one curve per force")
    pm.add_argument("--forces", required=True, help="comma-separated forces, or all")
    pm.add_argument("--out", required=True, metavar="DIR")

    a = p.parse_args(argv)
    try:
        if a.command == "scan":
            if a.workers is not None and a.workers < 1:
                p.error("--workers must be at least 1")
            summary = shf.scan(a.nuclei, a.forces, a.out, b=a.b, ndim=a.ndim, scheduler=a.scheduler,
                               workers=a.workers, progress=a.progress, coulomb=a.coulomb, method=a.method,
                               pairing=a.pairing, accuracy=a.accuracy,
                               basis_iterations=a.basis_iterations, mesh_iterations=a.mesh_iterations, tol=a.tol)
            print(summary.line())
            return 0
        from . import plots
        if a.what == "run":
            files = plots.plot_run(a.nucleus, a.force, a.out, pairing=a.pairing)
        elif a.what == "matter":
            names = [f.name for f in shf.forces()] if a.forces.strip() == "all" else \
                [f.strip() for f in a.forces.split(",") if f.strip()]
            files = [plots.plot_matter(names, a.out)]
        else:
            files = plots.plot_scan(a.dir, a.out or a.dir)
        for f in files:
            print(f)
        return 0
    except shf.Error as e:
        print(f"shf: {e}", file=sys.stderr)
        return 2 if isinstance(e, ValueError) else 1
    except OSError as e:
        print(f"shf: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
