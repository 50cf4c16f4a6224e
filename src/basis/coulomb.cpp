#include "basis/coulomb.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/gauss.hpp"

namespace shf {

void coulomb(const Model& model, int npt, const double* xg, const double* wg, const double* rho, double r,
             double rhop_r, double& vc, double& vdir, double& vex) {
  // Work vector of the integrand (at least one element); small rules stay on
  // the stack, which keeps the routine cheap in the mesh-stage inner loops.
  constexpr int kStack = 256;
  double stack_buf[kStack];
  std::vector<double> heap_buf;
  double* g = stack_buf;
  if (npt > kStack) {
    heap_buf.assign(static_cast<std::size_t>(npt), 0.0);
    g = heap_buf.data();
  }
  const double pi = kPi;

  // g_i = 4 pi x_i^2 rho_i / max(r, x_i)
  for (int i = 0; i < npt; ++i) g[i] = xg[i] * xg[i] * (2.0 * pi) * rho[i] * 2.0 / std::max(xg[i], r);

  double integral = 0.0;
  gaussmain(g, wg, npt, integral);

  // e^2 = hbar c / (1/alpha)
  vdir = kHbarc * integral / kInvAlpha;

  // Slater exchange: -(3/pi)^(1/3) rho_p^(1/3) e^2
  if (rhop_r > 0.0) {
    vex = -std::pow(3.0 / pi, 0.3333333333333333) * std::pow(rhop_r, 0.3333333333333333) *
          kHbarc / kInvAlpha;
  } else {
    vex = 0.0;
  }

  vc = model.exchange_on() ? vdir + vex : vdir;
}

}  // namespace shf
