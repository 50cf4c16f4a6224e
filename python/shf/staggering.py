"""Odd-even staggering of binding energies and two-nucleon separation energies.

    from shf import staggering
    B = staggering.measured_binding_energies()     # {(Z, N): B [MeV]}, measured values only
    staggering.five_point(B, 50, 70, "neutron")    # the neutron staggering of the tin isotopes at 120Sn

The five-point formula of M. Bender, K. Rutz, P.-G. Reinhard and J. A. Maruhn,
Eur. Phys. J. A 8, 59 (2000), written with binding energies B = -E:

    Delta^(5)(N) = (-1)^N / 8 [B(N+2) - 4 B(N+1) + 6 B(N) - 4 B(N-1) + B(N-2)]

(the same along Z for protons). A fourth difference, it takes away the smooth
part of B(N) up to the third power of N, where the three-point formula at an
even N keeps the curvature of B and a part of the mean-field level spacing
(W. Satula, J. Dobaczewski and W. Nazarewicz, Phys. Rev. Lett. 81, 3599
(1998)). Bender et al. find it the most robust measure of the staggering, and
it is what the mean pairing gaps of the even nucleus are fitted to here.
"""
import shf

ISOSPINS = ("proton", "neutron")


def measured_binding_energies():
    """{(Z, N): B [MeV]} of every nuclide whose mass the 2020 table gives as measured (no estimates '#')."""
    return {(row["Z"], row["N"]): row["binding_energy"] for row in shf._shf.measured_table()
            if row["binding_energy"] is not None and not row["estimated"]}


def _neighbours(Z, N, isospin, steps):
    if isospin not in ISOSPINS:
        raise ValueError(f"isospin is 'proton' or 'neutron', not {isospin!r}")
    return [(Z + k, N) if isospin == "proton" else (Z, N + k) for k in steps]


def five_point(B, Z, N, isospin):
    """Delta^(5) [MeV] of the isospin at (Z, N) from B {(Z, N): MeV} (its four neighbours along Z or N);
    None when one of the five is missing."""
    keys = _neighbours(Z, N, isospin, (-2, -1, 0, 1, 2))
    if any(B.get(k) is None for k in keys):
        return None
    b = [B[k] for k in keys]
    parity = N if isospin == "neutron" else Z
    sign = 1.0 if parity % 2 == 0 else -1.0
    return sign / 8.0 * (b[0] - 4.0 * b[1] + 6.0 * b[2] - 4.0 * b[3] + b[4])


def three_point(B, Z, N, isospin):
    """Delta^(3) [MeV] = -(-1)^N/2 [B(N+1) - 2 B(N) + B(N-1)] (along Z for protons); None when one is missing."""
    keys = _neighbours(Z, N, isospin, (-1, 0, 1))
    if any(B.get(k) is None for k in keys):
        return None
    b = [B[k] for k in keys]
    parity = N if isospin == "neutron" else Z
    sign = -1.0 if parity % 2 == 0 else 1.0
    return sign / 2.0 * (b[0] - 2.0 * b[1] + b[2])


def two_nucleon_separation(B, Z, N, isospin):
    """S_2n = B(Z, N) - B(Z, N-2) (S_2p along Z) [MeV]; None when one is missing."""
    lower, here = _neighbours(Z, N, isospin, (-2, 0))
    if B.get(lower) is None or B.get(here) is None:
        return None
    return B[here] - B[lower]
