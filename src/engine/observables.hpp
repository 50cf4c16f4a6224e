#pragma once
// Observables of a converged calculation from its local densities on a
// quadrature rule: radii and the terms of the energy functional.
#include <vector>

#include "basis/densities.hpp"
#include "engine/result.hpp"
#include "model/model.hpp"

namespace shf {

// The six local densities (proton, neutron, total) at the nodes of a rule on
// [0, R] with weights for integrals over r, and the direct Coulomb potential
// of the protons at each node [MeV].
struct DensityProfile {
  std::vector<double> r, w;
  std::vector<LocalDensities> d;
  std::vector<double> coulomb_direct;
};

// Proton charge radius, neutron mean-square charge radius and the
// Darwin-Foldy term of the charge radius.
inline constexpr double kProtonChargeRadius = 0.8409;          // [fm]
inline constexpr double kNeutronMeanSquareChargeRadius = -0.1161;  // [fm^2]
inline constexpr double kDarwinFoldy = 0.033;                   // 3/(4 M^2) [fm^2]

// Point rms radii <r^2>_q^(1/2) = (int rho_q r^4 dr / int rho_q r^2 dr)^(1/2),
// the matter radius from the total density, and the charge radius
//   r_ch^2 = r_p^2 + R_p^2 + (N/Z) <r^2>_n + 3/(4 M^2).
Radii radii_of(const DensityProfile& p, int Z, int N);

// The energy density whose variation gives the program's mean fields,
//   H = (hbar^2/2m_q)(1 - 1/A) tau_q
//     + (t0/2)[(1 + x0/2) rho^2 - (x0 + 1/2) S]                     S = sum_q rho_q^2
//     + (t3/12) rho^alpha [(1 + x3/2) rho^2 - (x3 + 1/2) S]
//     + B1 rho tau - B2 sum_q rho_q tau_q                             effective mass
//     + (C1/2) rho lap rho + (C2/2) sum_q rho_q lap rho_q              gradient
//     - (W0/2)[rho div J + sum_q rho_q div J_q]                        spin-orbit
//     + ((t1 - t2)/16) sum_q J_q^2 - ((t1 x1 + t2 x2)/16) J^2         J^2
//     + (1/2) rho_p V_dir - (3/4)(3/pi)^(1/3) e^2 rho_p^(4/3)          Coulomb
// integrated term by term over 4 pi r^2 dr.
EnergyTerms energy_terms(const Model& m, const DensityProfile& p);

}  // namespace shf
