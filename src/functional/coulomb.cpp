#include "functional/coulomb.hpp"

#include <algorithm>
#include <cmath>

#include "functional/coulomb_sums.hpp"

namespace shf {

ProtonCharge::ProtonCharge(int npt, const double* x, const double* w, const double* rho_p)
    : x_(x, x + (npt > 0 ? npt : 0)), w_(w, w + (npt > 0 ? npt : 0)), numer_(x_.size()) {
  const double pi = kPi;
  for (std::size_t i = 0; i < numer_.size(); ++i) numer_[i] = x[i] * x[i] * (2.0 * pi) * rho_p[i] * 2.0;
}

void ProtonCharge::integrals(const double* r, int count, double* integral) const {
  const int npt = static_cast<int>(x_.size());
  const double* xg = x_.data();
  const double* wg = w_.data();
  const double* numer = numer_.data();
  int k = 0;
  if (widest_lanes() >= 4)
    for (; k + 4 <= count; k += 4) coulomb_integrals_of_four(npt, xg, wg, numer, r + k, integral + k);
  for (; k + 2 <= count; k += 2) {
    Lanes s;
    integrals_of<Lanes, 2>(npt, xg, wg, numer, Lanes{r[k], r[k + 1]}, s);
    integral[k] = s[0];
    integral[k + 1] = s[1];
  }
  for (; k < count; ++k) {
    double sum = 0.0;
    for (int i = 0; i < npt; ++i) sum = sum + (numer[i] / std::max(xg[i], r[k])) * wg[i];
    integral[k] = sum;
  }
}

CoulombPotential coulomb_potential(const Functional& f, double integral, double rhop_r) {
  CoulombPotential v;
  // e^2 = hbar c / (1/alpha)
  v.direct = kHbarc * integral / kInvAlpha;
  // Slater exchange: -(3/pi)^(1/3) rho_p^(1/3) e^2
  const double pi = kPi;
  if (rhop_r > 0.0)
    v.exchange = -std::pow(3.0 / pi, 0.3333333333333333) * std::pow(rhop_r, 0.3333333333333333) * kHbarc / kInvAlpha;
  v.total = f.exchange_on() ? v.direct + v.exchange : v.direct;
  return v;
}

}  // namespace shf
