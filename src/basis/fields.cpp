#include "basis/fields.hpp"

#include <cmath>

#include "basis/coulomb.hpp"

namespace shf {

namespace {

// U_q without Coulomb:
//   (t0/2)[(x0+2) rho - (2x0+1) rho_q]
// + (t3/24)[(x3+2)(a+2) rho^(a+1) - (2x3+1)(2 rho^a rho_q + a rho^(a-1)(rho_p^2 + rho_n^2))]
// + B1 tau - B2 tau_q + C1 lap rho + C2 lap rho_q - (W0/2)(div J_q + div J)
double central_field(const Model& m, const LocalDensities& d, double rho_q, double tau_q,
                     double laprho_q, double divj_q) {
  const SkyrmeParameters& s = m.force;
  const Couplings& c = m.couplings;
  const double alpha = s.alpha;
  const double rho = d.rho.t;
  return s.t0 * 0.5 * ((s.x0 + 2.0) * rho - (2.0 * s.x0 + 1.0) * rho_q) +
         s.t3 * 0.041666666666666664 *
             ((s.x3 + 2.0) * (alpha + 2.0) * std::pow(rho, alpha + 1.0) -
              (2.0 * s.x3 + 1.0) *
                  (2.0 * std::pow(rho, alpha) * rho_q +
                   alpha * std::pow(rho, alpha - 1.0) * (d.rho.p * d.rho.p + d.rho.n * d.rho.n))) +
         c.b1 * d.tau.t - c.b2 * tau_q + c.c1 * d.laprho.t + c.c2 * laprho_q -
         c.w * (divj_q + d.divj.t);
}

// W_q = (W0/2)(drho_q/dr + drho/dr) + (1/8)(t1 - t2) J_q - (1/8)(t1 x1 + t2 x2) J
double spin_orbit_field(const Model& m, const LocalDensities& d, double ddrrho_q, double j_q) {
  const Couplings& c = m.couplings;
  return c.w * (ddrrho_q + d.ddrrho.t) + c.jq * j_q - c.jt * d.j.t;
}

}  // namespace

// ---- from densities ----

void potential_u_from(const Model& m, const LocalDensities& d, double vc, double& up_c, double& un,
                      double& up) {
  if (d.rho.t < 1.0e-100) {
    up = 0.0;
    un = 0.0;
    up_c = vc;
    return;
  }
  up = central_field(m, d, d.rho.p, d.tau.p, d.laprho.p, d.divj.p);
  un = central_field(m, d, d.rho.n, d.tau.n, d.laprho.n, d.divj.n);
  up_c = up + vc;
}

void potential_u_from(const Model& m, const LocalDensities& d, int npt, const double* xg,
                      const double* wg, const double* rhop_g, double r, double& up_c, double& un,
                      double& up) {
  double vc = 0.0;
  if (m.coulomb_on()) {
    double vdir = 0.0, vex = 0.0;
    coulomb(m, npt, xg, wg, rhop_g, r, d.rho.p, vc, vdir, vex);
  }
  potential_u_from(m, d, vc, up_c, un, up);
}

void potential_w_from(const Model& m, const LocalDensities& d, double& wp, double& wn) {
  wp = spin_orbit_field(m, d, d.ddrrho.p, d.j.p);
  wn = spin_orbit_field(m, d, d.ddrrho.n, d.j.n);
}

// m*_q = (hbar c)^2 / (2 [(hbar c)^2/(2 m_q) + B1 rho - B2 rho_q])
void mstar_from(const Model& m, const DensityValue& rho, double& mp, double& mn) {
  const double hc2 = kHbarc * kHbarc;
  const double b1 = m.couplings.b1;
  const double b2 = m.couplings.b2;
  mp = hc2 / (2.0 * (hc2 / (2.0 * m.mass_p) + b1 * rho.t - b2 * rho.p));
  mn = hc2 / (2.0 * (hc2 / (2.0 * m.mass_n) + b1 * rho.t - b2 * rho.n));
}

// f_q = (hbar c)^2/(2 m_q) (1 - 1/A) + B1 rho - B2 rho_q
void kinefact_from(const Model& m, const DensityValue& rho, double& fp, double& fn) {
  const double hc2 = kHbarc * kHbarc;
  const double cm = 1.0 - 1.0 / static_cast<double>(m.A);
  const double b1 = m.couplings.b1;
  const double b2 = m.couplings.b2;
  fp = hc2 / (2.0 * m.mass_p) * cm + b1 * rho.t - b2 * rho.p;
  fn = hc2 / (2.0 * m.mass_n) * cm + b1 * rho.t - b2 * rho.n;
}

// df_q/dr = B1 drho/dr - B2 drho_q/dr
void ddrkinef_from(const Model& m, const DensityValue& ddrrho, double& dfp, double& dfn) {
  const double b1 = m.couplings.b1;
  const double b2 = m.couplings.b2;
  dfp = b1 * ddrrho.t - b2 * ddrrho.p;
  dfn = b1 * ddrrho.t - b2 * ddrrho.n;
}

// ---- at a filled BasisPoint ----

void potential_u(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, int npt, const double* xg, const double* wg,
                 const double* rhop_g, double& up_c, double& un, double& up) {
  LocalDensities d;
  density_rho(ch, pt, rhomat_p, rhomat_n, d.rho.p, d.rho.n, d.rho.t);
  density_tau(ch, pt, rhomat_p, rhomat_n, d.tau.p, d.tau.n, d.tau.t);
  density_j(ch, pt, rhomat_p, rhomat_n, d.j.p, d.j.n, d.j.t);  // not used by U
  density_laprho(ch, pt, rhomat_p, rhomat_n, d.laprho.p, d.laprho.n, d.laprho.t);
  density_divj(ch, pt, rhomat_p, rhomat_n, d.divj.p, d.divj.n, d.divj.t);
  potential_u_from(m, d, npt, xg, wg, rhop_g, pt.r, up_c, un, up);
}

void potential_w(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, double& wp, double& wn) {
  LocalDensities d;
  density_ddrrho(ch, pt, rhomat_p, rhomat_n, d.ddrrho.p, d.ddrrho.n, d.ddrrho.t);
  density_j(ch, pt, rhomat_p, rhomat_n, d.j.p, d.j.n, d.j.t);
  potential_w_from(m, d, wp, wn);
}

void mstar(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
           const Array3& rhomat_n, double& mp, double& mn) {
  DensityValue rho;
  density_rho(ch, pt, rhomat_p, rhomat_n, rho.p, rho.n, rho.t);
  mstar_from(m, rho, mp, mn);
}

void kinefact(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
              const Array3& rhomat_n, double& fp, double& fn) {
  DensityValue rho;
  density_rho(ch, pt, rhomat_p, rhomat_n, rho.p, rho.n, rho.t);
  kinefact_from(m, rho, fp, fn);
}

void ddrkinef(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
              const Array3& rhomat_n, double& dfp, double& dfn) {
  DensityValue ddr;
  density_ddrrho(ch, pt, rhomat_p, rhomat_n, ddr.p, ddr.n, ddr.t);
  ddrkinef_from(m, ddr, dfp, dfn);
}

// ---- at r ----

void potential_u(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, int npt, const double* xg, const double* wg,
                 const double* rhop_g, double r, double& up_c, double& un, double& up) {
  BasisPoint pt;
  pt.fill(ch, ndim, b, r);
  potential_u(m, ch, pt, rhomat_p, rhomat_n, npt, xg, wg, rhop_g, up_c, un, up);
}

void potential_w(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, double r, double& wp, double& wn) {
  LocalDensities d;
  density_ddrrho(ch, ndim, b, rhomat_p, rhomat_n, r, d.ddrrho.p, d.ddrrho.n, d.ddrrho.t);
  density_j(ch, ndim, b, rhomat_p, rhomat_n, r, d.j.p, d.j.n, d.j.t);
  potential_w_from(m, d, wp, wn);
}

void mstar(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
           const Array3& rhomat_n, double r, double& mp, double& mn) {
  DensityValue rho;
  density_rho(ch, ndim, b, rhomat_p, rhomat_n, r, rho.p, rho.n, rho.t);
  mstar_from(m, rho, mp, mn);
}

void kinefact(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
              const Array3& rhomat_n, double r, double& fp, double& fn) {
  DensityValue rho;
  density_rho(ch, ndim, b, rhomat_p, rhomat_n, r, rho.p, rho.n, rho.t);
  kinefact_from(m, rho, fp, fn);
}

void ddrkinef(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
              const Array3& rhomat_n, double r, double& dfp, double& dfn) {
  DensityValue ddr;
  density_ddrrho(ch, ndim, b, rhomat_p, rhomat_n, r, ddr.p, ddr.n, ddr.t);
  ddrkinef_from(m, ddr, dfp, dfn);
}

}  // namespace shf
