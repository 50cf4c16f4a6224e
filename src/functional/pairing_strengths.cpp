#include "functional/pairing_strengths.hpp"

namespace shf {

namespace {

struct Row {
  const char* force;
  PairingMode mode;
  double proton, neutron;  // V0 [MeV fm^3]
};

// V0_n: the mean neutron gap <Delta_n> of 120Sn equals the odd-even
// staggering of the tin isotopes at N = 70; V0_p: the mean proton gap of
// 144Sm equals that of the N = 82 isotones at Z = 62. The staggering is the
// five-point difference of the binding energies (M. Bender, K. Rutz,
// P.-G. Reinhard and J. A. Maruhn, Eur. Phys. J. A 8, 59 (2000)), from the
// measured masses of the 2020 evaluation (W. J. Huang et al., Chin. Phys. C
// 45, 030002 (2021); M. Wang et al., Chin. Phys. C 45, 030003 (2021);
// data/ame2020_mass.txt). The runs: the grid calculation at the default
// accuracy, window and diffuseness. The block below is written by the fit.
// BEGIN FITTED TABLE
// Written by
//   PYTHONPATH=build/python /usr/bin/python3 scripts/fit_pairing.py --write
// on the grid at the default accuracy (0.01 MeV). Targets, the five-point
// odd-even staggering of the measured masses of the 2020 evaluation:
//   tin isotopes at N = 70:   1.3916 MeV  (<Delta_n> of 120Sn)
//   N = 82 isotones at Z = 62: 1.2526 MeV  (<Delta_p> of 144Sm)
// Each row's comment: the mean gaps with the rounded strengths.
constexpr Row kStrengths[] = {
    {"SI", PairingMode::Volume, -225.8, -215.6},  // 1.2522, 1.3911 MeV
    {"SI", PairingMode::Mixed, -377.4, -355.4},  // 1.2526, 1.3913 MeV
    {"SI", PairingMode::Surface, -1104.6, -958.8},  // 1.2527, 1.3916 MeV
    {"SII", PairingMode::Volume, -381.4, -360.0},  // 1.2528, 1.3923 MeV
    {"SII", PairingMode::Mixed, -591.6, -535.4},  // 1.2527, 1.3920 MeV
    {"SII", PairingMode::Surface, -1280.9, -1019.2},  // 1.2526, 1.3922 MeV
    {"SIII", PairingMode::Volume, -294.1, -267.1},  // 1.2524, 1.3920 MeV
    {"SIII", PairingMode::Mixed, -460.2, -409.6},  // 1.2527, 1.3913 MeV
    {"SIII", PairingMode::Surface, -1036.1, -857.1},  // 1.2526, 1.3916 MeV
    {"SLy4", PairingMode::Volume, -297.2, -298.9},  // 1.2525, 1.3914 MeV
    {"SLy4", PairingMode::Mixed, -465.4, -452.5},  // 1.2529, 1.3921 MeV
    {"SLy4", PairingMode::Surface, -1038.9, -903.6},  // 1.2525, 1.3917 MeV
    {"SkMs", PairingMode::Volume, -265.6, -243.9},  // 1.2528, 1.3917 MeV
    {"SkMs", PairingMode::Mixed, -418.9, -375.5},  // 1.2523, 1.3913 MeV
    {"SkMs", PairingMode::Surface, -961.6, -788.2},  // 1.2526, 1.3916 MeV
    {"T", PairingMode::Volume, -268.6, -283.8},  // 1.2526, 1.3916 MeV
    {"T", PairingMode::Mixed, -437.4, -445.5},  // 1.2526, 1.3919 MeV
    {"T", PairingMode::Surface, -1114.8, -991.3},  // 1.2526, 1.3917 MeV
    {"SLy5", PairingMode::Volume, -281.4, -286.7},  // 1.2529, 1.3914 MeV
    {"SLy5", PairingMode::Mixed, -441.4, -435.2},  // 1.2528, 1.3913 MeV
    {"SLy5", PairingMode::Surface, -992.4, -876.0},  // 1.2525, 1.3917 MeV
    {"SLy6", PairingMode::Volume, -297.5, -294.1},  // 1.2527, 1.3909 MeV
    {"SLy6", PairingMode::Mixed, -468.3, -447.9},  // 1.2524, 1.3925 MeV
    {"SLy6", PairingMode::Surface, -1066.8, -909.6},  // 1.2527, 1.3917 MeV
    {"SGII", PairingMode::Volume, -291.3, -267.5},  // 1.2528, 1.3914 MeV
    {"SGII", PairingMode::Mixed, -464.4, -416.4},  // 1.2523, 1.3914 MeV
    {"SGII", PairingMode::Surface, -1107.3, -907.3},  // 1.2526, 1.3916 MeV
    {"SkI3", PairingMode::Volume, -337.4, -342.8},  // 1.2527, 1.3916 MeV
    {"SkI3", PairingMode::Mixed, -530.5, -512.7},  // 1.2527, 1.3919 MeV
    {"SkI3", PairingMode::Surface, -1202.7, -986.1},  // 1.2525, 1.3917 MeV
    {"SkO", PairingMode::Volume, -245.9, -281.7},  // 1.2530, 1.3910 MeV
    {"SkO", PairingMode::Mixed, -396.3, -438.9},  // 1.2523, 1.3918 MeV
    {"SkO", PairingMode::Surface, -987.9, -958.8},  // 1.2525, 1.3916 MeV
    {"SkOp", PairingMode::Volume, -253.2, -266.1},  // 1.2524, 1.3916 MeV
    {"SkOp", PairingMode::Mixed, -410.2, -416.2},  // 1.2524, 1.3911 MeV
    {"SkOp", PairingMode::Surface, -1040.0, -920.5},  // 1.2525, 1.3917 MeV
    {"SV-bas", PairingMode::Volume, -255.5, -242.3},  // 1.2527, 1.3920 MeV
    {"SV-bas", PairingMode::Mixed, -411.1, -381.3},  // 1.2526, 1.3916 MeV
    {"SV-bas", PairingMode::Surface, -1015.6, -861.8},  // 1.2526, 1.3916 MeV
    {"SV-min", PairingMode::Volume, -240.6, -241.6},  // 1.2530, 1.3916 MeV
    {"SV-min", PairingMode::Mixed, -388.6, -379.4},  // 1.2529, 1.3915 MeV
    {"SV-min", PairingMode::Surface, -973.1, -850.7},  // 1.2526, 1.3915 MeV
};
// Not fitted (a run asks for the strengths):
//   LQCD_K13840 volume: 120Sn is not bound (the run ends at E = +360.83 MeV)
//   LQCD_K13840 mixed: 120Sn is not bound (the run ends at E = +352.21 MeV)
//   LQCD_K13840 surface: 120Sn is not bound (the run ends at E = +340.85 MeV)
//   SkP volume: 120Sn with V0 = -175.0: not converged after 500 iterations (energy change
//     1.4e-06 MeV, field change 1.0e-02 MeV)
//   SkP mixed: 120Sn with V0 = -280.0: not converged after 500 iterations (energy change
//     4.7e-06 MeV, field change 1.3e-02 MeV)
//   SkP surface: 120Sn with V0 = -800.0: not converged after 500 iterations (energy change
//     1.2e-06 MeV, field change 2.0e-03 MeV)
// END FITTED TABLE

}  // namespace

std::optional<PairingStrengths> pairing_strengths(std::string_view force, PairingMode mode) {
  for (const Row& r : kStrengths)
    if (force == r.force && mode == r.mode) return PairingStrengths{r.proton, r.neutron};
  return std::nullopt;
}

}  // namespace shf
