#include "mesh/fields_rk.hpp"

#include <cmath>

#include "basis/coulomb.hpp"
#include "model/constants.hpp"
#include "model/diagnostics.hpp"
#include "mesh/densities_rk.hpp"

namespace shf {

namespace {

// (hbar c)^2 / (2 m_q)
double kappa_hbar(double mq) { return kHbarc * kHbarc / (2.0 * mq); }

// Densities entering the central potential at one radius.
struct CentralDensities {
  double rho_p, rho_n, rho;
  double tau_p, tau_n, tau;
  double lap_p, lap_n, lap;
  double divj_p, divj_n, divj;
};

void central_densities(const MeshWaves& w, double r, CentralDensities& d) {
  density_rho_rk(w, r, d.rho_p, d.rho_n, d.rho);
  density_tau_rk(w, r, d.tau_p, d.tau_n, d.tau);
  density_laprho_rk(w, r, d.lap_p, d.lap_n, d.lap);
  density_divj_rk(w, r, d.divj_p, d.divj_n, d.divj);
}

// Nuclear central potential of isospin q (rho_q, tau_q, lap_q, divj_q):
// U = (t0/2) [(2 + x0) rho - (1 + 2 x0) rho_q]
//   + (t3/24) [(2 + x3)(2 + a) rho^(a+1)     (1/24 held as 0.041666666666666664)
//              - (1 + 2 x3) (2 rho^a rho_q + a rho^(a-1) (rho_p^2 + rho_n^2))]
//   + B1 tau - B2 tau_q + C1 lap + C2 lap_q - (W0/2) (divJ + divJ_q)
// and 0 where rho < 1e-100.
// The powers of rho in it, the same for both isospins.
struct DensityPowers {
  double a1, a, am1;  // rho^(a+1), rho^a, rho^(a-1)
};

DensityPowers density_powers(const Model& m, double rho) {
  if (rho < 1e-100) return {0.0, 0.0, 0.0};  // not used
  const double a = m.force.alpha;
  return {std::pow(rho, a + 1.0), std::pow(rho, a), std::pow(rho, a - 1.0)};
}

double u_nuclear(const Model& m, const CentralDensities& d, const DensityPowers& pw, double rho_q, double tau_q,
                 double lap_q, double divj_q) {
  const double rho = d.rho;
  if (rho < 1e-100) return 0.0;
  const SkyrmeParameters& s = m.force;
  const Couplings& cp = m.couplings;
  const double a = s.alpha;
  const double pow_a1 = pw.a1;
  const double pow_a = pw.a;
  const double pow_am1 = pw.am1;
  return s.t0 / 2.0 * ((2.0 + s.x0) * rho - (1.0 + 2.0 * s.x0) * rho_q) +
         s.t3 * 0.041666666666666664 *
             ((2.0 + s.x3) * (2.0 + a) * pow_a1 -
              (1.0 + 2.0 * s.x3) *
                  (2.0 * pow_a * rho_q + a * pow_am1 * (d.rho_p * d.rho_p + d.rho_n * d.rho_n))) +
         cp.b1 * d.tau - cp.b2 * tau_q + cp.c1 * d.lap + cp.c2 * lap_q - cp.w * (d.divj + divj_q);
}

double u_nuclear(const Model& m, const CentralDensities& d, double rho_q, double tau_q, double lap_q,
                 double divj_q) {
  return u_nuclear(m, d, density_powers(m, d.rho), rho_q, tau_q, lap_q, divj_q);
}

// Coulomb potential at r, or 0 with the Coulomb switch off (from the
// quadrature sum at r when given).
double coulomb_at(const Model& m, const CoulombSource& c, double r, double rho_p, const double* sum = nullptr) {
  if (!m.coulomb_on()) return 0.0;
  double vc, vdir, vex;
  if (sum != nullptr)
    coulomb_from_integral(m, *sum, rho_p, vc, vdir, vex);
  else if (c.numer != nullptr)
    coulomb_from_numerators(m, c.npt, c.xg, c.wg, c.numer, r, rho_p, vc, vdir, vex);
  else
    coulomb(m, c.npt, c.xg, c.wg, c.rhop_g, r, rho_p, vc, vdir, vex);
  return vc;
}

double with_coulomb(const Model& m, double vc, double u) { return m.coulomb_on() ? vc + u : u; }

// W_q = (W0/2) (drho/dr + drho_q/dr) + ((t1 - t2)/8) J_q - ((t1 x1 + t2 x2)/8) J
double w_field(const Model& m, double ddr_t, double ddr_q, double j_q, double j_t) {
  const Couplings& c = m.couplings;
  return c.w * (ddr_t + ddr_q) + c.jq * j_q - c.jt * j_t;
}

// f_q = kappa_hbar(q) (1 - 1/A) + B1 rho - B2 rho_q
double f_field(const Model& m, double mq, double rho_t, double rho_q) {
  const double cm = 1.0 - 1.0 / static_cast<double>(m.A);
  return kappa_hbar(mq) * cm + m.couplings.b1 * rho_t - m.couplings.b2 * rho_q;
}

// df_q/dr = B1 drho/dr - B2 drho_q/dr
double df_field(const Model& m, double ddr_t, double ddr_q) {
  return m.couplings.b1 * ddr_t - m.couplings.b2 * ddr_q;
}

}  // namespace

void potential_up_rk(const MeshWaves& w, const CoulombSource& c, double r, double& up,
                     double& up_nuc) {
  CentralDensities d;
  central_densities(w, r, d);
  const double vc = coulomb_at(*w.model, c, r, d.rho_p);
  const double u = u_nuclear(*w.model, d, d.rho_p, d.tau_p, d.lap_p, d.divj_p);
  up = with_coulomb(*w.model, vc, u);
  up_nuc = u;
}

void potential_un_rk(const MeshWaves& w, double r, double& un) {
  CentralDensities d;
  central_densities(w, r, d);
  un = u_nuclear(*w.model, d, d.rho_n, d.tau_n, d.lap_n, d.divj_n);
}

void potential_u_rk(const MeshWaves& w, const CoulombSource& c, double r, double& up, double& un,
                    double& up_nuc) {
  CentralDensities d;
  central_densities(w, r, d);
  const double vc = coulomb_at(*w.model, c, r, d.rho_p);
  const double u_p = u_nuclear(*w.model, d, d.rho_p, d.tau_p, d.lap_p, d.divj_p);
  const double u_n = u_nuclear(*w.model, d, d.rho_n, d.tau_n, d.lap_n, d.divj_n);
  up = with_coulomb(*w.model, vc, u_p);
  un = u_n;
  up_nuc = u_p;
}

// W_q = (W0/2) (drho/dr + drho_q/dr) + ((t1 - t2)/8) J_q - ((t1 x1 + t2 x2)/8) J
void potential_w_rk(const MeshWaves& w, double r, double& wp, double& wn) {
  double dp, dn, dt, jp, jn, jt;
  density_ddrrho_rk(w, r, dp, dn, dt);
  density_j_rk(w, r, jp, jn, jt);
  wp = w_field(*w.model, dt, dp, jp, jt);
  wn = w_field(*w.model, dt, dn, jn, jt);
}

// f_q = kappa_hbar(q) (1 - 1/A) + B1 rho - B2 rho_q
void kinefact_rk(const MeshWaves& w, double r, double& fp, double& fn) {
  double rp, rn, rt;
  density_rho_rk(w, r, rp, rn, rt);
  fp = f_field(*w.model, w.model->mass_p, rt, rp);
  fn = f_field(*w.model, w.model->mass_n, rt, rn);
}

// df_q/dr = B1 drho/dr - B2 drho_q/dr
void ddrkinef_rk(const MeshWaves& w, double r, double& dfp, double& dfn) {
  double dp, dn, dt;
  density_ddrrho_rk(w, r, dp, dn, dt);
  dfp = df_field(*w.model, dt, dp);
  dfn = df_field(*w.model, dt, dn);
}

// m*_q = (hbar c)^2 / (kappa_hbar(q) + B1 rho - B2 rho_q) * 0.5
void mstar_rk(const MeshWaves& w, double r, double& mp, double& mn) {
  double rp, rn, rt;
  density_rho_rk(w, r, rp, rn, rt);
  const Model& m = *w.model;
  const double hc2 = kHbarc * kHbarc;
  const double b1 = m.couplings.b1, b2 = m.couplings.b2;
  mp = hc2 / (kappa_hbar(m.mass_p) + b1 * rt - b2 * rp) * 0.5;
  mn = hc2 / (kappa_hbar(m.mass_n) + b1 * rt - b2 * rn) * 0.5;
}

void mesh_fields_at(const MeshWaves& w, const CoulombSource& c, int ii, double r, double& U,
                    double& W, double& f, double& fp) {
  double other, other2;
  if (ii == 1) {
    potential_up_rk(w, c, r, U, other);
    potential_w_rk(w, r, W, other);
    kinefact_rk(w, r, f, other);
    ddrkinef_rk(w, r, fp, other2);
  } else if (ii == 2) {
    potential_un_rk(w, r, U);
    potential_w_rk(w, r, other, W);
    kinefact_rk(w, r, other, f);
    ddrkinef_rk(w, r, other2, fp);
  } else {
    throw Error(ErrorKind::InvalidArgument, "Wrong ii in alphabeta.");
  }
}

namespace {

enum { kRho, kTau, kJ, kDdr, kLap, kDivj };

CentralDensities central_from(const MeshDensities& d) {
  return CentralDensities{d.v[kRho][0], d.v[kRho][1], d.v[kRho][2], d.v[kTau][0],  d.v[kTau][1],  d.v[kTau][2],
                          d.v[kLap][0], d.v[kLap][1], d.v[kLap][2], d.v[kDivj][0], d.v[kDivj][1], d.v[kDivj][2]};
}

// The fields of isospin ii from the densities and the powers of rho.
void fields_of(const Model& m, const MeshDensities& d, const CentralDensities& cd, const DensityPowers& pw,
               const CoulombSource& c, int ii, double r, MeshFields& out, const double* coulomb_sum) {
  const int q = ii - 1;
  if (ii == 1) {
    const double vc = coulomb_at(m, c, r, cd.rho_p, coulomb_sum);
    out.U = with_coulomb(m, vc, u_nuclear(m, cd, pw, cd.rho_p, cd.tau_p, cd.lap_p, cd.divj_p));
  } else {
    out.U = u_nuclear(m, cd, pw, cd.rho_n, cd.tau_n, cd.lap_n, cd.divj_n);
  }
  out.W = w_field(m, d.v[kDdr][2], d.v[kDdr][q], d.v[kJ][q], d.v[kJ][2]);
  out.f = f_field(m, ii == 1 ? m.mass_p : m.mass_n, d.v[kRho][2], d.v[kRho][q]);
  out.fp = df_field(m, d.v[kDdr][2], d.v[kDdr][q]);
}

}  // namespace

void mesh_fields_from(const Model& m, const MeshDensities& d, const CoulombSource& c, int ii, double r, double& U, double& W,
                      double& f, double& fp, const double* coulomb_sum) {
  if (ii != 1 && ii != 2) throw Error(ErrorKind::InvalidArgument, "Wrong ii in alphabeta.");
  const CentralDensities cd = central_from(d);
  MeshFields out;
  fields_of(m, d, cd, density_powers(m, cd.rho), c, ii, r, out, coulomb_sum);
  U = out.U;
  W = out.W;
  f = out.f;
  fp = out.fp;
}

void mesh_fields_pair_from(const Model& m, const MeshDensities& d, const CoulombSource& c, double r,
                           MeshFields fields[2], const double* coulomb_sum) {
  const CentralDensities cd = central_from(d);
  const DensityPowers pw = density_powers(m, cd.rho);
  fields_of(m, d, cd, pw, c, 1, r, fields[0], coulomb_sum);
  fields_of(m, d, cd, pw, c, 2, r, fields[1], nullptr);
}

}  // namespace shf
