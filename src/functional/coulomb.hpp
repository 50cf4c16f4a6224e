#pragma once
// Coulomb potential of the proton charge distribution: direct term by
// quadrature over the nodes of a rule, exchange term in the Slater
// approximation.
//   V_dir(r) = e^2 sum_i w_i 4 pi x_i^2 rho_p(x_i) / max(r, x_i)
//   V_ex(r)  = -(3/pi)^(1/3) rho_p(r)^(1/3) e^2   (0 where rho_p(r) <= 0)
#include <vector>

#include "functional/functional.hpp"

namespace shf {

// At one radius [MeV]: the total (the direct term, with the exchange where
// the functional has it), the direct and the exchange term.
struct CoulombPotential {
  double total = 0.0, direct = 0.0, exchange = 0.0;
};

// The protons' charge at the nodes x_i (weights w_i) of a rule as the
// direct term's quadrature reads it: the numerators 4 pi x_i^2 rho_i, formed
// once as (((x_i x_i) (2 pi)) rho_i) 2.
class ProtonCharge {
 public:
  ProtonCharge(int npt, const double* x, const double* w, const double* rho_p);

  // sum_i (numer_i / max(r, x_i)) w_i in node order at the radii
  // r[0 .. count-1] into out, several radii side by side in vector lanes.
  void integrals(const double* r, int count, double* out) const;

 private:
  std::vector<double> x_, w_, numer_;
};

// The potential at a radius from the quadrature sum there and the proton
// density there.
CoulombPotential coulomb_potential(const Functional& f, double integral, double rhop_r);

}  // namespace shf
