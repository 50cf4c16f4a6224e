#pragma once
// The quadrature sums of the direct Coulomb term at several radii side by
// side in the lanes of a vector, every lane with the operations of one
// double. Included by the translation units that compute them, each
// compiled for its own registers: the definitions have internal linkage.
#include <algorithm>

#include "numerics/lanes.hpp"

namespace shf {

// The sums at the four radii r[0 .. 3] (functional/lanes_avx2.cpp,
// compiled for 256-bit registers; called only where the processor has them).
void coulomb_integrals_of_four(int npt, const double* xg, const double* wg, const double* numer, const double* r,
                               double* integral);

namespace {

// g_i = 4 pi x_i^2 rho_i / max(r, x_i), summed in node order, for the radii
// in the W lanes of V.
template <class V, int W>
void integrals_of(int npt, const double* xg, const double* wg, const double* numer, const V& r, V& sum) {
  sum = V{};
  for (int i = 0; i < npt; ++i) {
    V larger;
    for (int k = 0; k < W; ++k) larger[k] = std::max(xg[i], r[k]);
    sum = sum + (numer[i] / larger) * wg[i];
  }
}

}  // namespace

}  // namespace shf
