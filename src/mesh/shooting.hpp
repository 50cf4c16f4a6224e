#pragma once
// Eigenvalue search by shooting: the radial equation is integrated outward
// from r_s and inward from r_max to the matching radius r_m, and the energy
// is adjusted by Newton's method until the logarithmic derivatives agree.
#include <vector>

#include "mesh/radial_equation.hpp"

namespace shf {

// Storage of one thread's searches, reused from level to level: the two
// integration pieces, and the interpolation windows of normalize() for the
// abscissae and nodes they were made for (the same in every search of an
// update, so they are found once).
struct ShootingWork {
  std::vector<double> x_in, y_in, x_out, y_out;
  std::vector<double> window_xx, window_xg;  // what the windows below are for
  std::vector<int> window_start;             // i1 of node i
  std::vector<double> window_weights;        // L1, L2, L3 of node i at [3i]
};

// One trial energy e. Inner piece from (u, u') = (r_s, 1) at r_s to r_m in
// n_inner steps, outer piece from (0, -1e-10) at r_max to r_m in n_outer
// steps. F = (u'/u)_outer(r_m) - (u'/u)_inner(r_m); dFdE = 1/(f(r_m) u(r_m)^2)
// with u the joined wave function normalised on the Gauss rule of lv.c
// (npt, xg, wg). xx gets the n = n_inner + n_outer + 1 abscissae, y the
// joined u, u', u'' (n x 3, column-major).
void fofe(const RkLevel& lv, double e, double rs, double rmax, double rm, int n_inner, int n_outer,
          double& F, double& dFdE, double* xx, double* y);

// Newton search from e0 < 0 (at most 10 steps, |F| <= tol ends it); e_out
// is the final energy and xx, y hold the wave function at e_out. A matching
// function beyond 100 in magnitude, or not a finite number, is a failed
// integration, an Error (IntegrationFailed); a search that does not converge
// is one too (NoConvergence).
void newton(const RkLevel& lv, double e0, double rs, double rmax, double rm, int n_inner,
            int n_outer, double tol, double& e_out, double* xx, double* y);

// At most this many Newton steps in a search.
inline constexpr int kNewtonPasses = 10;

// The failures of a search: a matching function F out of bounds at energy e
// (IntegrationFailed), no convergence (NoConvergence).
Error integration_failure(int ich, double e, double F);
Error no_convergence();

// The interpolation windows of normalize() for the nodes xg and abscissae xx
// in w, found again only when these change.
void find_windows(ShootingWork& w, int npt, const double* xg, int n, const double* xx);

// Scales y (n x 3, column-major, on the ascending abscissae xx) so that
// sum_i wg(i) u(xg(i))^2 = 1, u interpolated from y(., 1) by three-point
// Lagrange interpolation around the nearest abscissa.
void normalize(int npt, const double* xg, const double* wg, int n, const double* xx, double* y,
               ShootingWork* work = nullptr);

}  // namespace shf
