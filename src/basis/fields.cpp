#include "basis/fields.hpp"

#include <cmath>

#include "basis/coulomb.hpp"
#include "driver/blocks.hpp"

namespace shf {

namespace {

// U_q without Coulomb:
//   (t0/2)[(x0+2) rho - (2x0+1) rho_q]
// + (t3/24)[(x3+2)(a+2) rho^(a+1) - (2x3+1)(2 rho^a rho_q + a rho^(a-1)(rho_p^2 + rho_n^2))]
// + (1/8)[(x1+2)t1 + (x2+2)t2] tau + (1/8)[(2x2+1)t2 - (2x1+1)t1] tau_q
// + (1/16)[(x2+2)t2 - 3(x1+2)t1] lap rho + (1/16)[3(2x1+1)t1 + (2x2+1)t2] lap rho_q
// - (W0/2)(div J_q + div J)
double central_field(const LocalDensities& d, double rho_q, double tau_q, double laprho_q,
                     double divj_q) {
  const SkyrmeParameter& s = skyrme_parameter;
  const double alpha = s.alpha;
  const double rho = d.rho.t;
  return s.t0 * 0.5 * ((s.x0 + 2.0) * rho - (2.0 * s.x0 + 1.0) * rho_q) +
         s.t3 * 0.041666666666666664 *
             ((s.x3 + 2.0) * (alpha + 2.0) * std::pow(rho, alpha + 1.0) -
              (2.0 * s.x3 + 1.0) *
                  (2.0 * std::pow(rho, alpha) * rho_q +
                   alpha * std::pow(rho, alpha - 1.0) * (d.rho.p * d.rho.p + d.rho.n * d.rho.n))) +
         0.125 * ((s.x1 + 2.0) * s.t1 + (s.x2 + 2.0) * s.t2) * d.tau.t +
         0.125 * ((2.0 * s.x2 + 1.0) * s.t2 - (2.0 * s.x1 + 1.0) * s.t1) * tau_q +
         0.0625 * ((s.x2 + 2.0) * s.t2 - 3.0 * (s.x1 + 2.0) * s.t1) * d.laprho.t +
         0.0625 * (3.0 * (2.0 * s.x1 + 1.0) * s.t1 + (2.0 * s.x2 + 1.0) * s.t2) * laprho_q -
         s.W0 * 0.5 * (divj_q + d.divj.t);
}

// W_q = (W0/2)(drho_q/dr + drho/dr) + (1/8)(t1 - t2) J_q - (1/8)(t1 x1 + t2 x2) J
double spin_orbit_field(const LocalDensities& d, double ddrrho_q, double j_q) {
  const SkyrmeParameter& s = skyrme_parameter;
  return s.W0 * 0.5 * (ddrrho_q + d.ddrrho.t) + 0.125 * (s.t1 - s.t2) * j_q -
         0.125 * (s.t1 * s.x1 + s.t2 * s.x2) * d.j.t;
}

// B1 = [(x1+2)t1 + (x2+2)t2]/8
double coef_b1() {
  const SkyrmeParameter& s = skyrme_parameter;
  return ((s.x1 + 2.0) * s.t1 + (s.x2 + 2.0) * s.t2) / 8.0;
}

// B2 = [(2x1+1)t1 - (2x2+1)t2]/8
double coef_b2() {
  const SkyrmeParameter& s = skyrme_parameter;
  return ((2.0 * s.x1 + 1.0) * s.t1 - (2.0 * s.x2 + 1.0) * s.t2) / 8.0;
}

}  // namespace

// ---- from densities ----

void potential_u_from(const LocalDensities& d, double vc, double& up_c, double& un, double& up) {
  if (d.rho.t < 1.0e-100) {
    up = 0.0;
    un = 0.0;
    up_c = vc;
    return;
  }
  up = central_field(d, d.rho.p, d.tau.p, d.laprho.p, d.divj.p);
  un = central_field(d, d.rho.n, d.tau.n, d.laprho.n, d.divj.n);
  up_c = up + vc;
}

void potential_u_from(const LocalDensities& d, int npt, const double* xg, const double* wg,
                      const double* rhop_g, double r, double& up_c, double& un, double& up) {
  double vc = 0.0;
  if (coulomb_onoff.coulomb == 1) {
    double vdir = 0.0, vex = 0.0;
    coulomb(npt, xg, wg, rhop_g, r, d.rho.p, vc, vdir, vex);
  }
  potential_u_from(d, vc, up_c, un, up);
}

void potential_w_from(const LocalDensities& d, double& wp, double& wn) {
  wp = spin_orbit_field(d, d.ddrrho.p, d.j.p);
  wn = spin_orbit_field(d, d.ddrrho.n, d.j.n);
}

// m*_q = (hbar c)^2 / (2 [(hbar c)^2/(2 m_q) + B1 rho - B2 rho_q])
void mstar_from(const DensityValue& rho, double& mp, double& mn) {
  const double hc2 = constant.hbarc * constant.hbarc;
  const double b1 = coef_b1();
  const double b2 = coef_b2();
  mp = hc2 / (2.0 * (hc2 / (2.0 * mass.mp) + b1 * rho.t - b2 * rho.p));
  mn = hc2 / (2.0 * (hc2 / (2.0 * mass.mn) + b1 * rho.t - b2 * rho.n));
}

// f_q = (hbar c)^2/(2 m_q) (1 - 1/A) + B1 rho - B2 rho_q
void kinefact_from(const DensityValue& rho, double& fp, double& fn) {
  const double hc2 = constant.hbarc * constant.hbarc;
  const double cm = 1.0 - 1.0 / static_cast<double>(number.A);
  const double b1 = coef_b1();
  const double b2 = coef_b2();
  fp = hc2 / (2.0 * mass.mp) * cm + b1 * rho.t - b2 * rho.p;
  fn = hc2 / (2.0 * mass.mn) * cm + b1 * rho.t - b2 * rho.n;
}

// df_q/dr = B1 drho/dr - B2 drho_q/dr
void ddrkinef_from(const DensityValue& ddrrho, double& dfp, double& dfn) {
  const double b1 = coef_b1();
  const double b2 = coef_b2();
  dfp = b1 * ddrrho.t - b2 * ddrrho.p;
  dfn = b1 * ddrrho.t - b2 * ddrrho.n;
}

// ---- at a filled BasisPoint ----

void potential_u(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, int npt, const double* xg, const double* wg,
                 const double* rhop_g, double& up_c, double& un, double& up) {
  LocalDensities d;
  density_rho(ch, pt, rhomat_p, rhomat_n, d.rho.p, d.rho.n, d.rho.t);
  density_tau(ch, pt, rhomat_p, rhomat_n, d.tau.p, d.tau.n, d.tau.t);
  density_j(ch, pt, rhomat_p, rhomat_n, d.j.p, d.j.n, d.j.t);  // not used by U
  density_laprho(ch, pt, rhomat_p, rhomat_n, d.laprho.p, d.laprho.n, d.laprho.t);
  density_divj(ch, pt, rhomat_p, rhomat_n, d.divj.p, d.divj.n, d.divj.t);
  potential_u_from(d, npt, xg, wg, rhop_g, pt.r, up_c, un, up);
}

void potential_w(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, double& wp, double& wn) {
  LocalDensities d;
  density_ddrrho(ch, pt, rhomat_p, rhomat_n, d.ddrrho.p, d.ddrrho.n, d.ddrrho.t);
  density_j(ch, pt, rhomat_p, rhomat_n, d.j.p, d.j.n, d.j.t);
  potential_w_from(d, wp, wn);
}

void mstar(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
           const Array3& rhomat_n, double& mp, double& mn) {
  DensityValue rho;
  density_rho(ch, pt, rhomat_p, rhomat_n, rho.p, rho.n, rho.t);
  mstar_from(rho, mp, mn);
}

void kinefact(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
              const Array3& rhomat_n, double& fp, double& fn) {
  DensityValue rho;
  density_rho(ch, pt, rhomat_p, rhomat_n, rho.p, rho.n, rho.t);
  kinefact_from(rho, fp, fn);
}

void ddrkinef(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
              const Array3& rhomat_n, double& dfp, double& dfn) {
  DensityValue ddr;
  density_ddrrho(ch, pt, rhomat_p, rhomat_n, ddr.p, ddr.n, ddr.t);
  ddrkinef_from(ddr, dfp, dfn);
}

// ---- at r ----

void potential_u(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, int npt, const double* xg, const double* wg,
                 const double* rhop_g, double r, double& up_c, double& un, double& up) {
  BasisPoint pt;
  pt.fill(ch, ndim, b, r);
  potential_u(ch, pt, rhomat_p, rhomat_n, npt, xg, wg, rhop_g, up_c, un, up);
}

void potential_w(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, double r, double& wp, double& wn) {
  LocalDensities d;
  density_ddrrho(ch, ndim, b, rhomat_p, rhomat_n, r, d.ddrrho.p, d.ddrrho.n, d.ddrrho.t);
  density_j(ch, ndim, b, rhomat_p, rhomat_n, r, d.j.p, d.j.n, d.j.t);
  potential_w_from(d, wp, wn);
}

void mstar(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
           const Array3& rhomat_n, double r, double& mp, double& mn) {
  DensityValue rho;
  density_rho(ch, ndim, b, rhomat_p, rhomat_n, r, rho.p, rho.n, rho.t);
  mstar_from(rho, mp, mn);
}

void kinefact(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
              const Array3& rhomat_n, double r, double& fp, double& fn) {
  DensityValue rho;
  density_rho(ch, ndim, b, rhomat_p, rhomat_n, r, rho.p, rho.n, rho.t);
  kinefact_from(rho, fp, fn);
}

void ddrkinef(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
              const Array3& rhomat_n, double r, double& dfp, double& dfn) {
  DensityValue ddr;
  density_ddrrho(ch, ndim, b, rhomat_p, rhomat_n, r, ddr.p, ddr.n, ddr.t);
  ddrkinef_from(ddr, dfp, dfn);
}

}  // namespace shf
