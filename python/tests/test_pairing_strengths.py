"""The fitted pairing strengths and the odd-even staggering they give.

The measured staggering is recomputed here from the mass excesses of the data
file (a reader of its own, not the program's, which takes the binding energies
per nucleon), so that a wrong table, a wrong reader or a wrong formula shows.
"""
import concurrent.futures
import pathlib

import pytest

import shf
from shf import staggering

DATA = pathlib.Path(__file__).resolve().parents[2] / "data" / "ame2020_mass.txt"
MODES = ("volume", "mixed", "surface")


def mass_excesses():
    """{(Z, N): mass excess [keV]} of the measured rows of the 2020 table (fixed columns, see its header)."""
    out = {}
    for line in DATA.read_text().splitlines():
        fields = line[4:19].split()
        if len(fields) != 3 or not all(f.isdigit() for f in fields) or not line[20:23].strip().isalpha():
            continue
        value = line[28:42].strip()
        if "#" in value or not value:
            continue
        N, Z, A = map(int, fields)
        assert N + Z == A, line
        out[(Z, N)] = float(value)
    return out


@pytest.fixture(scope="module")
def measured():
    """Binding energies [MeV] from the mass excesses: B = Z D_H + N D_n - D(Z, N)."""
    excess = mass_excesses()
    hydrogen, neutron = excess[(1, 0)], excess[(0, 1)]
    return {zn: (zn[0] * hydrogen + zn[1] * neutron - d) / 1000.0 for zn, d in excess.items()}


def delta5(B, keys, parity):
    """The five-point staggering from the five binding energies in order."""
    b = [B[k] for k in keys]
    return (-1) ** parity / 8.0 * (b[0] - 4 * b[1] + 6 * b[2] - 4 * b[3] + b[4])


@pytest.fixture(scope="module")
def targets(measured):
    return {"neutron": delta5(measured, [(50, n) for n in range(68, 73)], 70),
            "proton": delta5(measured, [(z, 82) for z in range(60, 65)], 62)}


# ---- the formulas on made-up energies: a smooth cubic part and a staggering ----

@pytest.mark.parametrize("isospin", ["neutron", "proton"])
@pytest.mark.parametrize("centre", [70, 71])
def test_five_point_takes_the_staggering_out_of_a_cubic(isospin, centre):
    delta = 1.234

    def b(k):  # the odd ones less bound by delta
        return 8.5 * k - 0.01 * k * k + 3e-4 * k ** 3 - (delta if k % 2 else 0.0)
    B = {((50, k) if isospin == "neutron" else (k, 50)): b(k) for k in range(centre - 2, centre + 3)}
    Z, N = (50, centre) if isospin == "neutron" else (centre, 50)
    assert staggering.five_point(B, Z, N, isospin) == pytest.approx(delta, abs=1e-9)
    # The three-point formula keeps the curvature of the smooth part.
    assert staggering.three_point(B, Z, N, isospin) == pytest.approx(
        delta + (0.01 - 3 * 3e-4 * centre) * (1 if centre % 2 == 0 else -1), abs=1e-9)
    del B[(Z, N + 2) if isospin == "neutron" else (Z + 2, N)]
    assert staggering.five_point(B, Z, N, isospin) is None


def test_measured_binding_energies_agree_with_the_mass_excesses(measured):
    # The program takes A times the binding energy per nucleon (4 decimals of keV).
    B = staggering.measured_binding_energies()
    nuclides = {zn for zn in measured if zn[0] >= 1}  # the free neutron is no nucleus
    assert set(B) == nuclides  # estimates ('#') are in neither
    worst = max(nuclides, key=lambda zn: abs(B[zn] - measured[zn]))
    assert abs(B[worst] - measured[worst]) < 5e-5, worst
    assert len(nuclides) > 2000


# ---- the table reproduces what it was fitted to ----

def fitted_runs(nucleus):
    """{(force, mode): mean gaps} of the nucleus with the table's strengths, for every force and mode that has
    them (the others are refused before any computation)."""
    def one(force, mode):
        try:
            r = shf.run(nucleus, force, pairing=mode, threads=1)
        except shf.InvalidSettings as e:
            assert "no fitted" in str(e)
            return None
        assert r.converged
        assert r.pairing["neutron"].strength < 0 and r.pairing["proton"].strength < 0
        return {q: r.pairing[q].gap for q in ("proton", "neutron")}
    jobs = [(f.name, m) for f in shf.forces() for m in MODES]
    # Two runs at a time: the module lets go of the interpreter while it computes.
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        gaps = dict(zip(jobs, pool.map(lambda job: one(*job), jobs)))
    return {k: v for k, v in gaps.items() if v is not None}


@pytest.mark.parametrize("nucleus,isospin", [("120Sn", "neutron"), ("144Sm", "proton")])
def test_fitted_strengths_give_the_measured_staggering(nucleus, isospin, targets):
    gaps = fitted_runs(nucleus)
    # The defaults need every mode of the default force; most forces have a row.
    assert {("SLy4", m) for m in MODES} <= set(gaps)
    assert len({f for f, _ in gaps}) >= 10
    off = {k: g[isospin] - targets[isospin] for k, g in gaps.items() if abs(g[isospin] - targets[isospin]) > 0.02}
    assert not off, f"mean {isospin} gap of {nucleus} minus the staggering {targets[isospin]:.4f} MeV: {off}"


def test_tin_staggering_from_runs(measured, targets):
    """The staggering of computed energies of 118Sn ... 122Sn (SLy4, mixed pairing, the defaults; the odd ones
    with a blocked neutron) within 0.3 MeV of the measured one."""
    def one(N):
        r = shf.run(z=50, n=N, force="SLy4", threads=1)
        assert r.converged
        doc = r.to_dict()
        assert (doc["blocked"] is not None and doc["blocked"]["isospin"] == "neutron") == (N % 2 == 1)
        assert doc["pairing"]["particles"]["neutron"] == pytest.approx(N, abs=1e-6)
        return -r.energy
    Ns = list(range(68, 73))
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        B = dict(zip([(50, N) for N in Ns], pool.map(one, Ns)))
    computed = delta5(B, [(50, N) for N in Ns], 70)
    assert staggering.five_point(B, 50, 70, "neutron") == pytest.approx(computed, abs=1e-12)
    assert abs(computed - targets["neutron"]) < 0.3, (computed, targets["neutron"])
