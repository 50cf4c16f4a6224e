#!/usr/bin/python3
"""Fits the pairing strengths V0_n, V0_p of the built-in forces.

    PYTHONPATH=build/python /usr/bin/python3 scripts/fit_pairing.py [--forces SLy4,SkMs] [--modes mixed]
                                                                     [--workers 2] [--write]

For each force and pairing mode (volume, mixed, surface): V0_n such that the
mean neutron gap <Delta_n> of 120Sn (pairing.gap.neutron of a run at the
defaults) equals the measured odd-even staggering of the tin isotopes at N =
70, and V0_p such that the mean proton gap of 144Sm equals that of the N = 82
isotones at Z = 62. The staggering is the five-point formula (shf.staggering:
M. Bender, K. Rutz, P.-G. Reinhard and J. A. Maruhn, Eur. Phys. J. A 8, 59
(2000)) of the measured binding energies of the 2020 mass evaluation
(data/ame2020_mass.txt; estimates '#' are not used). Brent's method on V0;
the runs at --accuracy 0.01 MeV (the default), one thread each.

Each run has both strengths: 120Sn (Z = 50) and 144Sm (N = 82) are closed in
the other kind of nucleon, whose gap vanishes with the strengths fitted here;
the fit is repeated with the other strength from the previous round until
both gaps stay within 0.001 MeV of their targets.

Prints a table; with --write the table of src/functional/pairing_strengths.cpp
is replaced with the values (rounded to 0.1 MeV fm^3) and this command.
A force that does not bind 120Sn or 144Sm, or whose fit fails, is left out
(with the reason in the table and the file), and a run with it then asks for
the strengths.
"""
import argparse
import multiprocessing
import os
import pathlib
import re
import sys
import textwrap
import time

from scipy.optimize import brentq

import shf
from shf import staggering

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE_FILE = ROOT / "src" / "functional" / "pairing_strengths.cpp"
MODES = ("volume", "mixed", "surface")
ENUM = {"volume": "PairingMode::Volume", "mixed": "PairingMode::Mixed", "surface": "PairingMode::Surface"}

# The fit nuclei: (name, Z, N, isospin whose gap is fitted).
NEUTRON_NUCLEUS = ("120Sn", 50, 70, "neutron")
PROTON_NUCLEUS = ("144Sm", 62, 82, "proton")
# Strengths are looked for in [-V_MAX, -V_MIN] MeV fm^3; the first guesses per mode
# (the surface force acts at the surface only and needs the strongest one).
V_MIN, V_MAX = 20.0, 6000.0
GUESS = {"volume": 250.0, "mixed": 400.0, "surface": 800.0}
GAP_TOLERANCE = 1e-3  # [MeV]


class FitFailed(Exception):
    pass


def gap(force, mode, nucleus, isospin, v_fit, v_other, accuracy):
    """The mean gap [MeV] of the isospin in the nucleus with strength v_fit (and v_other for the other kind)."""
    vn, vp = (v_fit, v_other) if isospin == "neutron" else (v_other, v_fit)
    try:
        r = shf.run(nucleus, force, pairing=mode, pairing_strength_n=vn, pairing_strength_p=vp, accuracy=accuracy,
                    threads=1)
    except shf.Error as e:
        raise FitFailed(f"{nucleus} with V0 = {v_fit:.1f}: {type(e).__name__}: {e}") from None
    if not r.converged:
        raise FitFailed(f"{nucleus} with V0 = {v_fit:.1f}: {r.termination['message']}")
    if r.energy >= 0.0:
        raise FitFailed(f"{nucleus} is not bound (the run ends at E = {r.energy:+.2f} MeV)")
    return r.pairing[isospin].gap


def solve(force, mode, nucleus, isospin, target, v_other, accuracy):
    """V0 < 0 with gap(V0) = target: a bracket grown from the mode's guess, then Brent's method."""
    seen = {}

    def f(v):
        if v not in seen:
            seen[v] = gap(force, mode, nucleus, isospin, v, v_other, accuracy) - target
        return seen[v]

    weak, strong = -GUESS[mode], -GUESS[mode]
    f_weak = f_strong = f(weak)
    while f_weak > 0.0:
        strong, f_strong = weak, f_weak
        weak = -max(V_MIN, 0.7 * -weak)
        if -strong <= V_MIN:
            raise FitFailed(f"{nucleus}: the gap exceeds {target:.3f} MeV even at V0 = {-V_MIN:.0f}")
        f_weak = f(weak)
    while f_strong <= 0.0:
        weak, f_weak = strong, f_strong
        strong = -min(V_MAX, 1.4 * -strong)
        if -weak >= V_MAX:
            raise FitFailed(f"{nucleus}: the gap stays below {target:.3f} MeV up to V0 = {-V_MAX:.0f}")
        f_strong = f(strong)
    return brentq(f, strong, weak, xtol=0.01, rtol=1e-10)


def fit(job):
    """(force, mode, targets, accuracy) -> a row of the table (a dict)."""
    force, mode, targets, accuracy = job
    start = time.monotonic()
    row = dict(force=force, mode=mode, neutron=None, proton=None, gap_n=None, gap_p=None, error="")
    try:
        vn = vp = -GUESS[mode]
        for _ in range(4):
            vn = solve(force, mode, NEUTRON_NUCLEUS[0], "neutron", targets["neutron"], vp, accuracy)
            vp = solve(force, mode, PROTON_NUCLEUS[0], "proton", targets["proton"], vn, accuracy)
            vn, vp = round(vn, 1), round(vp, 1)
            gn = gap(force, mode, NEUTRON_NUCLEUS[0], "neutron", vn, vp, accuracy)
            gp = gap(force, mode, PROTON_NUCLEUS[0], "proton", vp, vn, accuracy)
            if abs(gn - targets["neutron"]) < GAP_TOLERANCE and abs(gp - targets["proton"]) < GAP_TOLERANCE:
                row.update(neutron=vn, proton=vp, gap_n=gn, gap_p=gp)
                break
        else:
            raise FitFailed("the two strengths do not settle")
    except FitFailed as e:
        row["error"] = str(e)
    row["seconds"] = time.monotonic() - start
    return row


def measured_targets():
    B = staggering.measured_binding_energies()
    targets = {}
    for name, Z, N, isospin in (NEUTRON_NUCLEUS, PROTON_NUCLEUS):
        value = staggering.five_point(B, Z, N, isospin)
        if value is None:
            sys.exit(f"fit_pairing.py: the mass table lacks a measured neighbour of {name}")
        targets[isospin] = value
    return targets


def table_text(rows, targets):
    lines = [f"target: <Delta_n>(120Sn) = {targets['neutron']:.4f} MeV, <Delta_p>(144Sm) = "
             f"{targets['proton']:.4f} MeV (five-point staggering, AME2020)",
             f"{'force':<12} {'mode':<8} {'V0_n':>8} {'<D_n>':>7} {'V0_p':>8} {'<D_p>':>7} {'s':>6}  note"]
    for r in rows:
        if r["error"]:
            lines.append(f"{r['force']:<12} {r['mode']:<8} {'-':>8} {'-':>7} {'-':>8} {'-':>7} "
                         f"{r['seconds']:6.1f}  not fitted: {r['error']}")
        else:
            lines.append(f"{r['force']:<12} {r['mode']:<8} {r['neutron']:8.1f} {r['gap_n']:7.4f} {r['proton']:8.1f} "
                         f"{r['gap_p']:7.4f} {r['seconds']:6.1f}")
    return "\n".join(lines)


def write_table(rows, targets, command):
    """Replaces the table of pairing_strengths.cpp (between its markers) with the fitted rows."""
    text = TABLE_FILE.read_text()
    begin, end = "// BEGIN FITTED TABLE", "// END FITTED TABLE"
    if begin not in text or end not in text:
        sys.exit(f"fit_pairing.py: {TABLE_FILE} lacks the markers {begin!r} and {end!r}")
    out = [begin,
           "// Written by",
           f"//   {command}",
           "// on the grid at the default accuracy (0.01 MeV). Targets, the five-point",
           "// odd-even staggering of the measured masses of the 2020 evaluation:",
           f"//   tin isotopes at N = 70:   {targets['neutron']:.4f} MeV  (<Delta_n> of 120Sn)",
           f"//   N = 82 isotones at Z = 62: {targets['proton']:.4f} MeV  (<Delta_p> of 144Sm)",
           "// Each row's comment: the mean gaps with the rounded strengths.",
           "constexpr Row kStrengths[] = {"]
    for r in rows:
        if not r["error"]:
            out.append(f"    {{\"{r['force']}\", {ENUM[r['mode']]}, {r['proton']:.1f}, {r['neutron']:.1f}}},"
                       f"  // {r['gap_p']:.4f}, {r['gap_n']:.4f} MeV")
    out.append("};")
    missing = [r for r in rows if r["error"]]
    if missing:
        out.append("// Not fitted (a run asks for the strengths):")
        for r in missing:
            out += textwrap.wrap(f"{r['force']} {r['mode']}: {r['error']}", 96, initial_indent="//   ",
                                 subsequent_indent="//     ")
    out.append(end)
    pattern = re.compile(re.escape(begin) + ".*?" + re.escape(end), re.S)
    TABLE_FILE.write_text(pattern.sub(lambda _: "\n".join(out), text, count=1))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--forces", default="all", help="comma-separated built-in forces, or all")
    p.add_argument("--modes", default=",".join(MODES), help="comma-separated of volume, mixed, surface")
    p.add_argument("--accuracy", type=float, default=0.01, help="of the runs [MeV] (the table is fitted at 0.01)")
    p.add_argument("--workers", type=int, default=2, help="processes")
    p.add_argument("--write", action="store_true", help=f"replace the table of {TABLE_FILE.relative_to(ROOT)}")
    a = p.parse_args()
    forces = [f.name for f in shf.forces()] if a.forces == "all" else [f.strip() for f in a.forces.split(",")]
    modes = [m.strip() for m in a.modes.split(",")]
    if any(m not in MODES for m in modes):
        p.error(f"--modes: one of {', '.join(MODES)}")
    targets = measured_targets()
    jobs = [(f, m, targets, a.accuracy) for f in forces for m in modes]
    start = time.monotonic()
    with multiprocessing.get_context("spawn").Pool(a.workers) as pool:
        rows = pool.map(fit, jobs, chunksize=1)
    print(table_text(rows, targets))
    print(f"wall {time.monotonic() - start:.0f} s")
    if a.write:
        if a.forces != "all" or modes != list(MODES) or a.accuracy != 0.01:
            p.error("--write needs every force and mode at the default accuracy")
        write_table(rows, targets, "PYTHONPATH=build/python /usr/bin/python3 scripts/fit_pairing.py --write")
        print(f"written: {TABLE_FILE.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
