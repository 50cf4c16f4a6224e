#pragma once
// The combinations of Skyrme parameters the mean fields use, computed once
// per force.
#include "model/skyrme_force.hpp"

namespace shf {

struct Couplings {
  double b1;   // [(x1+2) t1 + (x2+2) t2] / 8     tau, and f_q = hbar^2/2m*_q
  double b2;   // [(2x1+1) t1 - (2x2+1) t2] / 8   tau_q
  double c1;   // [(x2+2) t2 - 3 (x1+2) t1] / 16  laplacian of rho
  double c2;   // [3 (2x1+1) t1 + (2x2+1) t2] / 16  laplacian of rho_q
  double w;    // W0 / 2                          spin-orbit
  double jq;   // (t1 - t2) / 8                   J_q in W_q
  double jt;   // (t1 x1 + t2 x2) / 8             J in W_q
};

constexpr Couplings couplings_of(const SkyrmeParameters& s) {
  return Couplings{
      ((s.x1 + 2.0) * s.t1 + (s.x2 + 2.0) * s.t2) / 8.0,
      ((2.0 * s.x1 + 1.0) * s.t1 - (2.0 * s.x2 + 1.0) * s.t2) / 8.0,
      ((s.x2 + 2.0) * s.t2 - 3.0 * (s.x1 + 2.0) * s.t1) / 16.0,
      (3.0 * (2.0 * s.x1 + 1.0) * s.t1 + (2.0 * s.x2 + 1.0) * s.t2) / 16.0,
      s.W0 / 2.0,
      (s.t1 - s.t2) / 8.0,
      (s.t1 * s.x1 + s.t2 * s.x2) / 8.0,
  };
}

}  // namespace shf
