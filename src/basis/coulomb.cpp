#include "basis/coulomb.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/gauss.hpp"

namespace shf {

void coulomb_numerators(int npt, const double* xg, const double* rho, double* numer) {
  const double pi = kPi;
  for (int i = 0; i < npt; ++i) numer[i] = xg[i] * xg[i] * (2.0 * pi) * rho[i] * 2.0;
}

void coulomb_from_numerators(const Model& model, int npt, const double* xg, const double* wg, const double* numer,
                             double r, double rhop_r, double& vc, double& vdir, double& vex) {
  // g_i = 4 pi x_i^2 rho_i / max(r, x_i), summed in node order as gaussmain sums
  double integral = 0.0;
  if (npt > 0) {
    double sum = 0.0;
    for (int i = 0; i < npt; ++i) sum = sum + (numer[i] / std::max(xg[i], r)) * wg[i];
    integral = sum;
  }

  // e^2 = hbar c / (1/alpha)
  vdir = kHbarc * integral / kInvAlpha;

  // Slater exchange: -(3/pi)^(1/3) rho_p^(1/3) e^2
  const double pi = kPi;
  if (rhop_r > 0.0) {
    vex = -std::pow(3.0 / pi, 0.3333333333333333) * std::pow(rhop_r, 0.3333333333333333) *
          kHbarc / kInvAlpha;
  } else {
    vex = 0.0;
  }

  vc = model.exchange_on() ? vdir + vex : vdir;
}

void coulomb(const Model& model, int npt, const double* xg, const double* wg, const double* rho, double r,
             double rhop_r, double& vc, double& vdir, double& vex) {
  // The numerators (at least one element); small rules stay on the stack,
  // which keeps the routine cheap in the inner loops.
  constexpr int kStack = 256;
  double stack_buf[kStack] = {};
  std::vector<double> heap_buf;
  double* numer = stack_buf;
  if (npt > kStack) {
    heap_buf.assign(static_cast<std::size_t>(npt), 0.0);
    numer = heap_buf.data();
  }
  coulomb_numerators(npt, xg, rho, numer);
  coulomb_from_numerators(model, npt, xg, wg, numer, r, rhop_r, vc, vdir, vex);
}

}  // namespace shf
