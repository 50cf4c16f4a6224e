#!/usr/bin/python3
"""The tin chain 100Sn-134Sn and the lead chain 182Pb-214Pb against the measured values.

    PYTHONPATH=build/python /usr/bin/python3 scripts/chains.py [--odd] [--force SLy4] [--pairing mixed]
                                                                [--out python/docs] [--workers 2]

Runs every even-even isotope of both chains (and the odd ones with --odd), with
the defaults of shf.run otherwise, and the isotope two neutrons below the first
for its S2n. Compares the binding energies B, the two-neutron separation
energies S2n(N) = B(N) - B(N-2) and the charge radii with the measured ones
(the 2020 mass table, estimates '#' left out; the 2013 charge radii), and
writes
    OUT/chains_FORCE_PAIRING.md    a table per chain and the rms deviations
    OUT/s2n_chains_FORCE_PAIRING.png  S2n against N: computed lines, measured points
A run that fails or does not converge is a row with its error, out of the rms.
"""
import argparse
import math
import multiprocessing
import pathlib
import sys
import time

import shf
from shf import staggering

ROOT = pathlib.Path(__file__).resolve().parent.parent
# (element, Z, first N, last N) of the chains compared.
CHAINS = [("Sn", 50, 50, 84), ("Pb", 82, 100, 132)]


def run_one(job):
    Z, N, force, pairing = job
    start = time.monotonic()
    row = dict(Z=Z, N=N, A=Z + N, B=None, r_ch=None, gap_n=None, blocked="", error="")
    try:
        r = shf.run(z=Z, n=N, force=force, pairing=pairing, threads=1)
        d = r.to_dict()
        if not r.converged:
            row["error"] = d["termination"]["message"]
        elif r.energy >= 0.0:
            row["error"] = f"unbound (E = {r.energy:+.2f} MeV)"
        else:
            row.update(B=-r.energy, r_ch=r.radii.charge, gap_n=r.pairing["neutron"].gap)
            if d["blocked"]:
                row["blocked"] = d["blocked"]["label"]
        row["name"] = d["nucleus"]["name"]
    except shf.Error as e:
        row["error"] = f"{type(e).__name__}: {e}"
        row["name"] = f"{Z + N}{'Sn' if Z == 50 else 'Pb'}"
    row["seconds"] = time.monotonic() - start
    return row


def rms(values):
    values = [v for v in values if v is not None]
    return (math.sqrt(sum(v * v for v in values) / len(values)), len(values)) if values else (float("nan"), 0)


def chain_rows(results, Z, first, last, measured_B, measured_r, odd):
    """The rows of a chain with the measured values and differences."""
    B = {(Z, N): r["B"] for (z, N), r in results.items() if z == Z and r["B"] is not None}
    rows = []
    for N in range(first, last + 1):
        if N % 2 and not odd:
            continue
        r = dict(results[(Z, N)])
        r["B_exp"] = measured_B.get((Z, N))
        r["S2n"] = staggering.two_nucleon_separation(B, Z, N, "neutron")
        r["S2n_exp"] = staggering.two_nucleon_separation(measured_B, Z, N, "neutron")
        r["r_ch_exp"] = measured_r.get((Z, N))
        for key in ("B", "S2n", "r_ch"):
            r[f"d_{key}"] = r[key] - r[f"{key}_exp"] if r[key] is not None and r[f"{key}_exp"] is not None else None
        rows.append(r)
    return rows


def summary_sets(rows, odd):
    """The rows the rms deviations are taken over: the even-even ones, and with the odd ones all of them."""
    even = [x for x in rows if x["N"] % 2 == 0]
    return [(", even N", even), (", all", rows)] if odd else [("", even)]


def fmt(value, digits):
    return "" if value is None else f"{value:.{digits}f}"


def markdown(chains, force, pairing, odd, command):
    out = [f"# The tin and lead chains: {force}, {pairing} pairing, the defaults", "",
           f"Written by `{command}`. B: binding energy, S2n = B(N) - B(N-2), r_ch: charge radius; "
           "measured: the 2020 mass table (estimates left out) and the 2013 charge radii; "
           "differences computed minus measured. <Delta_n>: the mean neutron gap; blocked: the level of the odd "
           "neutron.", "",
           "| chain | nuclei | rms B [MeV] | rms S2n [MeV] | rms r_ch [fm] |", "|---|---|---|---|---|"]
    for name, rows in chains:
        for label, subset in summary_sets(rows, odd):
            (b, nb), (s, ns), (r, nr) = (rms([x[f"d_{k}"] for x in subset]) for k in ("B", "S2n", "r_ch"))
            out.append(f"| {name}{label} | {len(subset)} | {b:.3f} ({nb}) | {s:.3f} ({ns}) | {r:.4f} ({nr}) |")
    out += ["", "(in brackets: the number of nuclei with a measured value)", ""]
    for name, rows in chains:
        out += [f"## {name}", "",
                "| nucleus | N | B | B exp | B - exp | S2n | S2n exp | S2n - exp | r_ch | r_ch exp | r_ch - exp "
                "| <Delta_n> |" + (" blocked |" if odd else ""),
                "|---|---|---|---|---|---|---|---|---|---|---|---|" + ("---|" if odd else "")]
        for x in rows:
            if x["error"]:
                out.append(f"| {x['name']} | {x['N']} | failed: {x['error']} |")
                continue
            out.append(f"| {x['name']} | {x['N']} | {fmt(x['B'], 3)} | {fmt(x['B_exp'], 3)} | {fmt(x['d_B'], 3)} | "
                       f"{fmt(x['S2n'], 3)} | {fmt(x['S2n_exp'], 3)} | {fmt(x['d_S2n'], 3)} | {fmt(x['r_ch'], 4)} | "
                       f"{fmt(x['r_ch_exp'], 4)} | {fmt(x['d_r_ch'], 4)} | {fmt(x['gap_n'], 3)} |"
                       + (f" {x['blocked']} |" if odd else ""))
        out.append("")
    return "\n".join(out)


def plot(chains, force, pairing, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, len(chains), figsize=(11, 4.4))
    for ax, (name, rows) in zip(axes, chains):
        for parity, colour, label in ((0, "tab:blue", "even N"), (1, "tab:orange", "odd N")):
            pts = [x for x in rows if x["N"] % 2 == parity]
            calc = [(x["N"], x["S2n"]) for x in pts if x["S2n"] is not None]
            meas = [(x["N"], x["S2n_exp"]) for x in pts if x["S2n_exp"] is not None]
            if calc:
                ax.plot(*zip(*calc), "-", color=colour, lw=1.6, label=f"{force} {pairing}, {label}")
            if meas:
                ax.plot(*zip(*meas), "o", color=colour, mfc="none", ms=6, label=f"measured, {label}")
        ax.set_xlabel("N")
        ax.set_ylabel("S$_{2n}$ [MeV]")
        ax.set_title(name)
        ax.grid(alpha=0.3)
        ax.legend(fontsize=8)
    fig.suptitle(f"Two-neutron separation energies: computed (lines) and measured (AME2020, circles)")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--force", default="SLy4")
    p.add_argument("--pairing", default="mixed", choices=["off", "volume", "mixed", "surface", "constant-gap"])
    p.add_argument("--odd", action="store_true", help="the odd isotopes too (blocking)")
    p.add_argument("--out", default=str(ROOT / "python" / "docs"), help="directory of the table and the picture")
    p.add_argument("--workers", type=int, default=2)
    a = p.parse_args()
    jobs = [(Z, N, a.force, a.pairing) for _, Z, first, last in CHAINS for N in range(first - 2, last + 1)
            if a.odd or N % 2 == 0]
    start = time.monotonic()
    with multiprocessing.get_context("spawn").Pool(a.workers) as pool:
        results = {(r["Z"], r["N"]): r for r in pool.map(run_one, jobs, chunksize=1)}
    wall = time.monotonic() - start
    measured_B = staggering.measured_binding_energies()
    measured_r = {(row["Z"], row["N"]): row["charge_radius"] for row in shf._shf.measured_table()
                  if row["charge_radius"] is not None}
    chains = [(f"{first + Z}{el}-{last + Z}{el}", chain_rows(results, Z, first, last, measured_B, measured_r, a.odd))
              for el, Z, first, last in CHAINS]
    command = "PYTHONPATH=build/python /usr/bin/python3 scripts/chains.py " + " ".join(sys.argv[1:])
    out = pathlib.Path(a.out)
    out.mkdir(parents=True, exist_ok=True)
    stem = f"{a.force}_{a.pairing}"
    (out / f"chains_{stem}.md").write_text(markdown(chains, a.force, a.pairing, a.odd, command.strip()) + "\n")
    plot(chains, a.force, a.pairing, out / f"s2n_chains_{stem}.png")
    for name, rows in chains:
        for label, subset in summary_sets(rows, a.odd):
            (b, nb), (s, ns), (r, nr) = (rms([x[f"d_{k}"] for x in subset]) for k in ("B", "S2n", "r_ch"))
            failed = [x["name"] for x in subset if x["error"]]
            print(f"{name}{label}: rms B {b:.3f} MeV ({nb}), S2n {s:.3f} MeV ({ns}), r_ch {r:.4f} fm ({nr}); "
                  f"failed: {', '.join(failed) or 'none'}")
    slow = sorted(results.values(), key=lambda x: -x["seconds"])[:3]
    print(f"{len(jobs)} runs, wall {wall:.1f} s; slowest: "
          + ", ".join(f"{x['name']} {x['seconds']:.2f} s" for x in slow))
    for x in results.values():
        if x["error"]:
            print(f"failed: {x['name']}: {x['error']}")
    print(f"written: {out / f'chains_{stem}.md'}, {out / f's2n_chains_{stem}.png'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
