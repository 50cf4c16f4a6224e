// The direct Coulomb term's sums at four radii side by side, compiled for
// 256-bit registers.
#include "functional/coulomb_sums.hpp"

namespace shf {

[[gnu::flatten]] void coulomb_integrals_of_four(int npt, const double* xg, const double* wg, const double* numer,
                                                const double* r, double* integral) {
  Lanes4 rv;
  for (int k = 0; k < 4; ++k) rv[k] = r[k];
  Lanes4 s;
  integrals_of<Lanes4, 4>(npt, xg, wg, numer, rv, s);
  for (int k = 0; k < 4; ++k) integral[k] = s[k];
}

}  // namespace shf
