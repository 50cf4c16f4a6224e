#!/usr/bin/env python3
"""How close the grid calculation comes to its own limit, nucleus by nucleus.

    PYTHONPATH=build/python /usr/bin/python3 scripts/convergence_table.py [--nuclei 16O,208Pb] [--force SLy4]
                                                                          [--program-conventions]

For every nucleus (default: the table of `shf list nuclei`) the energy at the
default accuracy (0.01 MeV), at 0.001 MeV (with its error estimate) and at
0.0001 MeV, against a reference run at 1e-5 MeV (the smallest step the
accuracy allows, extrapolated). Also the self-consistency check at 0.001 MeV:
the single-particle-sum total plus a third of the Coulomb-exchange energy
minus the functional's total. --program-conventions runs the force with the
72Ge program's conventions (939 MeV nucleons, the J^2 terms on, the one-body
c.m. factor) instead of its published ones, with the published force's
fitted pairing strengths. Prints a Markdown table and the
largest deviations.
"""
import argparse
import sys

import shf

ACCURACIES = (0.01, 0.001, 0.0001)
REFERENCE = 1e-5


def force_of(name, program):
    if not program:
        return name
    d = shf.force(name).to_dict()
    for key in ("hbar2m", "hbar2m_p", "hbar2m_n"):
        d.pop(key, None)
    d.update(mass_p=939.0, mass_n=939.0, j2_terms=True, centre_of_mass="one-body",
             name=f"{name}-program")
    return shf.Force(**d)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    p.add_argument("--nuclei", help="comma-separated (default: the table of shf list nuclei)")
    p.add_argument("--force", default="SLy4")
    p.add_argument("--program-conventions", action="store_true")
    a = p.parse_args(argv)
    nuclei = a.nuclei.split(",") if a.nuclei else [n["name"] for n in shf.nuclei()]
    force = force_of(a.force, a.program_conventions)
    strength = shf.run(nuclei[0], a.force).to_dict()["pairing"]["strength"]
    options = dict(pairing_strength_n=strength["neutron"], pairing_strength_p=strength["proton"])
    print(f"force {a.force}{' with the 72Ge program conventions' if a.program_conventions else ''}; "
          f"E in MeV, differences from the reference (accuracy {REFERENCE:g}) in keV\n")
    print("| nucleus | E reference | 0.01 | 0.001 | 0.001 estimate | 0.0001 | self-consistency at 0.001 |")
    print("|---|---|---|---|---|---|---|")
    worst = {acc: 0.0 for acc in ACCURACIES}
    worst_sc = 0.0
    for name in nuclei:
        ref = shf.run(name, force, accuracy=REFERENCE, **options)
        cells = []
        estimate = sc = None
        for acc in ACCURACIES:
            r = shf.run(name, force, accuracy=acc, error_estimate=(acc == 0.001), **options)
            diff = r.energy - ref.energy
            worst[acc] = max(worst[acc], abs(diff))
            cells.append(f"{1e3 * diff:+.2f}")
            if acc == 0.001:
                estimate = r.discretisation_error
                sc = r.self_consistency
        worst_sc = max(worst_sc, abs(sc))
        print(f"| {name} | {ref.energy:.4f} | {cells[0]} | {cells[1]} | {1e3 * estimate:+.2f} | {cells[2]} | "
              f"{1e3 * sc:+.3f} |")
    print()
    print("largest |E - E_reference| [keV]: " +
          ", ".join(f"accuracy {acc:g}: {1e3 * worst[acc]:.2f}" for acc in ACCURACIES) +
          f"; largest |self-consistency| at 0.001: {1e3 * worst_sc:.3f} keV")
    return 0


if __name__ == "__main__":
    sys.exit(main())
