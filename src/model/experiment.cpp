#include "model/experiment.hpp"

namespace shf {

namespace {

// Binding energies: 2020 Atomic Mass Evaluation (M. Wang et al., Chinese
// Physics C 45, 030003 (2021)), rounded to 0.1 MeV. Charge radii: I. Angeli
// and K. P. Marinova, Atomic Data and Nuclear Data Tables 99, 69 (2013),
// rounded to 0.01 fm; 56Ni from laser spectroscopy (F. Sommer et al., Phys.
// Rev. Lett. 129, 132501 (2022)).
//   name, Z, N, A, B [MeV], r_ch [fm]
constexpr MeasuredNucleus kMeasured[] = {
    {"12C", 6, 6, 12, 92.2, 2.47},
    {"14C", 6, 8, 14, 105.3, 2.50},
    {"16O", 8, 8, 16, 127.6, 2.70},
    {"28Si", 14, 14, 28, 236.5, 3.12},
    {"30Si", 14, 16, 30, 255.6, 3.13},
    {"32S", 16, 16, 32, 271.8, 3.26},
    {"36S", 16, 20, 36, 308.7, 3.30},
    {"40Ca", 20, 20, 40, 342.1, 3.48},
    {"48Ca", 20, 28, 48, 416.0, 3.48},
    {"56Ni", 28, 28, 56, 484.0, 3.72},
    {"60Ni", 28, 32, 60, 526.8, 3.81},
    {"62Ni", 28, 34, 62, 545.3, 3.84},
    {"72Ge", 32, 40, 72, 628.7, 4.06},
    {"90Zr", 40, 50, 90, 783.9, 4.27},
    {"118Sn", 50, 68, 118, 1005.0, 4.64},
    {"120Sn", 50, 70, 120, 1020.5, 4.65},
    {"138Ba", 56, 82, 138, 1158.3, 4.84},
    {"168Er", 68, 100, 168, 1365.8, 5.26},
    {"174Yb", 70, 104, 174, 1406.6, 5.31},
    {"208Pb", 82, 126, 208, 1636.4, 5.50},
};

}  // namespace

std::span<const MeasuredNucleus> measured_nuclei() { return kMeasured; }

std::optional<MeasuredNucleus> find_measured(std::string_view name) {
  for (const MeasuredNucleus& m : kMeasured)
    if (m.name == name) return m;
  return std::nullopt;
}

}  // namespace shf
