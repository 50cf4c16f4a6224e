#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "basis/coulomb.hpp"
#include "basis/densities.hpp"
#include "basis/fields.hpp"
#include "model/channels.hpp"
#include "model/model.hpp"
#include "numerics/farray.hpp"
#include "numerics/gauss.hpp"

namespace shf {
namespace {

// Skyrme sets as (alpha, t0, t1, t2, t3, x0, x1, x2, x3, W0).
const SkyrmeParameters kSly4{1.0 / 6.0, -2488.91, 486.818, -546.395, 13777.0,
                            0.834,     -0.344,   -1.0,    1.354,    123.0};
const SkyrmeParameters kForceT{1.0 / 3.0, -1788.9, 301.5, 502.5, 12764.0, 0.353, -2.5, -1.7, 0.475, 130.0};

Array3 random_density_matrix(int ndim, int nlj, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> diag(0.0, 1.0), off(-0.2, 0.2);
  Array3 d(ndim, ndim, nlj);
  for (int k = 1; k <= nlj; ++k)
    for (int i = 1; i <= ndim; ++i) {
      d(i, i, k) = diag(gen);
      for (int m = 1; m < i; ++m) d(i, m, k) = d(m, i, k) = off(gen);
    }
  return d;
}

// SLy4 with distinct proton and neutron masses, Coulomb with exchange, A = 72.
class BasisFields : public ::testing::Test {
 protected:
  void SetUp() override {
    set_force(kSly4);
    gausabnew(xg_.data(), wg_.data(), 0.0, 25.0, 1.0, 96);
    for (int i = 0; i < 96; ++i) {
      double n = 0, t = 0;
      density_rho(ch_, ndim_, b_, dp_, dn_, xg_[i], rhop_g_[i], n, t);
    }
  }
  void set_force(const SkyrmeParameters& s, CoulombMode mode = CoulombMode::On, int A = 72) {
    m_ = make_model(s, mode, A);
    m_.mass_p = 938.272;
    m_.mass_n = 939.565;
  }

  struct Fields {
    double upc, un, up, wp, wn, mp, mn, fp, fn, dfp, dfn;
  };
  Fields at_r(double r) const {
    Fields f{};
    potential_u(m_, ch_, ndim_, b_, dp_, dn_, 96, xg_.data(), wg_.data(), rhop_g_.data(), r, f.upc, f.un, f.up);
    potential_w(m_, ch_, ndim_, b_, dp_, dn_, r, f.wp, f.wn);
    mstar(m_, ch_, ndim_, b_, dp_, dn_, r, f.mp, f.mn);
    kinefact(m_, ch_, ndim_, b_, dp_, dn_, r, f.fp, f.fn);
    ddrkinef(m_, ch_, ndim_, b_, dp_, dn_, r, f.dfp, f.dfn);
    return f;
  }

  ChannelTable ch_ = standard_channels();
  int ndim_ = 8;
  double b_ = 1.8;
  Array3 dp_ = random_density_matrix(8, 7, 5u);
  Array3 dn_ = random_density_matrix(8, 7, 6u);
  std::vector<double> xg_ = std::vector<double>(96), wg_ = std::vector<double>(96),
                      rhop_g_ = std::vector<double>(96);
  Model m_;
};

// The three ways in give the same bits: at r, at a filled BasisPoint, and the
// formulas fed with the densities of the routines at r. The Coulomb term uses
// the radius asked for and the proton density at exactly that radius.
TEST_F(BasisFields, AllPathsAgreeToTheBit) {
  for (double r : {0.0, 0.45, 2.2, 6.7, 12.0, 37.0}) {
    SCOPED_TRACE("r = " + std::to_string(r));
    const Fields lit = at_r(r);

    BasisPoint pt;
    pt.fill(ch_, ndim_, b_, r);
    Fields tab{};
    potential_u(m_, ch_, pt, dp_, dn_, 96, xg_.data(), wg_.data(), rhop_g_.data(), tab.upc, tab.un, tab.up);
    potential_w(m_, ch_, pt, dp_, dn_, tab.wp, tab.wn);
    mstar(m_, ch_, pt, dp_, dn_, tab.mp, tab.mn);
    kinefact(m_, ch_, pt, dp_, dn_, tab.fp, tab.fn);
    ddrkinef(m_, ch_, pt, dp_, dn_, tab.dfp, tab.dfn);

    LocalDensities d;
    density_rho(ch_, ndim_, b_, dp_, dn_, r, d.rho.p, d.rho.n, d.rho.t);
    density_tau(ch_, ndim_, b_, dp_, dn_, r, d.tau.p, d.tau.n, d.tau.t);
    density_j(ch_, ndim_, b_, dp_, dn_, r, d.j.p, d.j.n, d.j.t);
    density_laprho(ch_, ndim_, b_, dp_, dn_, r, d.laprho.p, d.laprho.n, d.laprho.t);
    density_ddrrho(ch_, ndim_, b_, dp_, dn_, r, d.ddrrho.p, d.ddrrho.n, d.ddrrho.t);
    density_divj(ch_, ndim_, b_, dp_, dn_, r, d.divj.p, d.divj.n, d.divj.t);
    double vc = 0, vdir = 0, vex = 0;
    coulomb(m_, 96, xg_.data(), wg_.data(), rhop_g_.data(), r, d.rho.p, vc, vdir, vex);
    Fields frm{};
    potential_u_from(m_, d, vc, frm.upc, frm.un, frm.up);
    potential_w_from(m_, d, frm.wp, frm.wn);
    mstar_from(m_, d.rho, frm.mp, frm.mn);
    kinefact_from(m_, d.rho, frm.fp, frm.fn);
    ddrkinef_from(m_, d.ddrrho, frm.dfp, frm.dfn);
    LocalDensities all;
    local_densities(ch_, pt, dp_, dn_, all);
    Fields frm2{};
    potential_u_from(m_, all, 96, xg_.data(), wg_.data(), rhop_g_.data(), r, frm2.upc, frm2.un, frm2.up);

    for (const Fields* f : {&tab, &frm}) {
      EXPECT_EQ(f->upc, lit.upc);
      EXPECT_EQ(f->un, lit.un);
      EXPECT_EQ(f->up, lit.up);
      EXPECT_EQ(f->wp, lit.wp);
      EXPECT_EQ(f->wn, lit.wn);
      EXPECT_EQ(f->mp, lit.mp);
      EXPECT_EQ(f->mn, lit.mn);
      EXPECT_EQ(f->fp, lit.fp);
      EXPECT_EQ(f->fn, lit.fn);
      EXPECT_EQ(f->dfp, lit.dfp);
      EXPECT_EQ(f->dfn, lit.dfn);
    }
    EXPECT_EQ(frm2.upc, lit.upc);
    EXPECT_EQ(frm2.un, lit.un);
    EXPECT_EQ(frm2.up, lit.up);
    EXPECT_EQ(lit.upc, lit.up + vc);
    EXPECT_NE(vc, 0.0);
    for (double v : {lit.upc, lit.un, lit.up, lit.wp, lit.wn, lit.mp, lit.mn, lit.fp, lit.fn})
      EXPECT_TRUE(std::isfinite(v));
  }
}

TEST_F(BasisFields, CoulombSwitchOffLeavesNuclearProtonField) {
  for (double r : {0.0, 1.9, 5.0}) {
    set_force(kSly4, CoulombMode::Off);
    const Fields off = at_r(r);
    EXPECT_EQ(off.upc, off.up);
    set_force(kSly4, CoulombMode::On);
    const Fields on = at_r(r);
    EXPECT_EQ(on.up, off.up);
    EXPECT_EQ(on.un, off.un);
    EXPECT_GT(on.upc, on.up);  // the proton charge repels
  }
}

TEST_F(BasisFields, NoMomentumDependenceGivesBareMasses) {
  SkyrmeParameters s = kSly4;
  s.t1 = 0.0;
  s.t2 = 0.0;
  set_force(s, CoulombMode::On, 40);
  for (double r : {0.0, 1.1, 3.6}) {
    const Fields f = at_r(r);
    EXPECT_DOUBLE_EQ(f.mp, 938.272);
    EXPECT_DOUBLE_EQ(f.mn, 939.565);
    EXPECT_DOUBLE_EQ(f.fp, kHbarc * kHbarc / (2.0 * 938.272) * 39.0 / 40.0);
    EXPECT_DOUBLE_EQ(f.fn, kHbarc * kHbarc / (2.0 * 939.565) * 39.0 / 40.0);
    EXPECT_EQ(f.dfp, 0.0);
    EXPECT_EQ(f.dfn, 0.0);
  }
}

TEST_F(BasisFields, EmptyNucleusFeelsOnlyCoulomb) {
  const Array3 zero(ndim_, ndim_, 7);
  for (double r : {0.0, 2.5, 8.0}) {
    double upc = 1, un = 1, up = 1;
    potential_u(m_, ch_, ndim_, b_, zero, zero, 96, xg_.data(), wg_.data(), rhop_g_.data(), r, upc, un, up);
    double vc = 0, vdir = 0, vex = 0;
    coulomb(m_, 96, xg_.data(), wg_.data(), rhop_g_.data(), r, 0.0, vc, vdir, vex);
    EXPECT_EQ(up, 0.0);
    EXPECT_EQ(un, 0.0);
    EXPECT_EQ(upc, vc);
    EXPECT_GT(vc, 0.0);
  }
  // The threshold on the total density.
  LocalDensities d;
  d.rho = DensityValue{4.0e-101, 5.0e-101, 9.0e-101};
  double upc = 1, un = 1, up = 1;
  potential_u_from(m_, d, 1.25, upc, un, up);
  EXPECT_EQ(up, 0.0);
  EXPECT_EQ(un, 0.0);
  EXPECT_EQ(upc, 1.25);
  d.rho = DensityValue{0.5e-100, 0.6e-100, 1.1e-100};
  potential_u_from(m_, d, 1.25, upc, un, up);
  EXPECT_NE(up, 0.0);
  EXPECT_NE(un, 0.0);
}

// An energy density written in the textbook (1 + x/2), (x + 1/2) form:
// H = (t0/2)[(1 + x0/2) rho^2 - (x0 + 1/2) S]
//   + (t3/12) rho^a [(1 + x3/2) rho^2 - (x3 + 1/2) S]          S = rho_p^2 + rho_n^2
//   + (1/4)[t1(1 + x1/2) + t2(1 + x2/2)] rho tau - (1/4)[t1(x1 + 1/2) - t2(x2 + 1/2)] sum_q rho_q tau_q
//   + HD - (W0/2)[rho divJ + sum_q rho_q divJ_q]
//   + (W0/2)[J rho' + sum_q J_q rho_q'] + (1/16)(t1 - t2) sum_q J_q^2 - (1/16)(t1 x1 + t2 x2) J^2
// with HD = -(1/16)[3t1(1 + x1/2) - t2(1 + x2/2)] rho lap rho
//         + (1/16)[3t1(x1 + 1/2) + t2(x2 + 1/2)] sum_q rho_q lap rho_q.
// U_q is its functional derivative in rho_q (the rho lap rho terms count
// twice), W_q the derivative in J_q and hbar^2/2m*_q - hbar^2/2m the
// derivative in tau_q.
struct Local {
  double rho[2], tau[2], lap[2], divj[2], ddr[2], j[2];
};
double energy_density(const SkyrmeParameters& s, const Local& v, bool laplacian_only) {
  const double rho = v.rho[0] + v.rho[1], tau = v.tau[0] + v.tau[1], lap = v.lap[0] + v.lap[1];
  const double divj = v.divj[0] + v.divj[1], ddr = v.ddr[0] + v.ddr[1], j = v.j[0] + v.j[1];
  double sq = 0, rt = 0, rl = 0, rd = 0, jd = 0, jj = 0;
  for (int q = 0; q < 2; ++q) {
    sq += v.rho[q] * v.rho[q];
    rt += v.rho[q] * v.tau[q];
    rl += v.rho[q] * v.lap[q];
    rd += v.rho[q] * v.divj[q];
    jd += v.j[q] * v.ddr[q];
    jj += v.j[q] * v.j[q];
  }
  const double hd = -(3 * s.t1 * (1 + s.x1 / 2) - s.t2 * (1 + s.x2 / 2)) / 16 * rho * lap +
                    (3 * s.t1 * (s.x1 + 0.5) + s.t2 * (s.x2 + 0.5)) / 16 * rl;
  if (laplacian_only) return hd;
  return s.t0 / 2 * ((1 + s.x0 / 2) * rho * rho - (s.x0 + 0.5) * sq) +
         s.t3 / 12 * std::pow(rho, s.alpha) * ((1 + s.x3 / 2) * rho * rho - (s.x3 + 0.5) * sq) +
         (s.t1 * (1 + s.x1 / 2) + s.t2 * (1 + s.x2 / 2)) / 4 * rho * tau -
         (s.t1 * (s.x1 + 0.5) - s.t2 * (s.x2 + 0.5)) / 4 * rt + hd -
         s.W0 / 2 * (rho * divj + rd) + s.W0 / 2 * (j * ddr + jd) + (s.t1 - s.t2) / 16 * jj -
         (s.t1 * s.x1 + s.t2 * s.x2) / 16 * j * j;
}

double derivative(const std::function<double(double)>& f, double x) {
  const double h = 1e-5 * std::abs(x);
  return (f(x + h) - f(x - h)) / (2.0 * h);
}

TEST_F(BasisFields, FieldsAreDerivativesOfTheEnergyDensity) {
  const Local v{{0.071, 0.089}, {0.52, 0.67}, {-0.31, -0.44}, {0.012, -0.017},
                {-0.043, -0.051}, {0.0093, 0.0121}};
  LocalDensities d;
  auto fill = [](DensityValue& dv, const double* a) { dv = DensityValue{a[0], a[1], a[1] + a[0]}; };
  fill(d.rho, v.rho);
  fill(d.tau, v.tau);
  fill(d.laprho, v.lap);
  fill(d.divj, v.divj);
  fill(d.ddrrho, v.ddr);
  fill(d.j, v.j);
  for (const SkyrmeParameters& s : {kSly4, kForceT}) {
    set_force(s);
    double upc = 0, u[2] = {0, 0}, w[2] = {0, 0}, f[2] = {0, 0}, m[2] = {0, 0};
    potential_u_from(m_, d, 0.0, upc, u[1], u[0]);
    potential_w_from(m_, d, w[0], w[1]);
    kinefact_from(m_, d.rho, f[0], f[1]);
    mstar_from(m_, d.rho, m[0], m[1]);
    EXPECT_EQ(upc, u[0]);
    const double mq[2] = {938.272, 939.565};
    for (int q = 0; q < 2; ++q) {
      SCOPED_TRACE(q);
      auto vary = [&](double (Local::*member)[2], bool lap_only) {
        return std::function<double(double)>([&, member, lap_only](double x) {
          Local c = v;
          (c.*member)[q] = x;
          return energy_density(s, c, lap_only);
        });
      };
      const double u_ref = derivative(vary(&Local::rho, false), v.rho[q]) +
                           derivative(vary(&Local::rho, true), v.rho[q]);
      EXPECT_NEAR(u[q], u_ref, 1e-7 * std::abs(u_ref));
      const double w_ref = derivative(vary(&Local::j, false), v.j[q]);
      EXPECT_NEAR(w[q], w_ref, 1e-7 * std::abs(w_ref));
      const double dtau = derivative(vary(&Local::tau, false), v.tau[q]);
      const double free = kHbarc * kHbarc / (2.0 * mq[q]);
      EXPECT_NEAR(f[q], free * 71.0 / 72.0 + dtau, 1e-9 * free);
      EXPECT_NEAR(m[q], kHbarc * kHbarc / (2.0 * (free + dtau)), 1e-9 * mq[q]);
    }
  }
}

// d f_q/dr from the densities agrees with differences of f_q along r.
TEST_F(BasisFields, KineticFactorDerivativeMatchesDifferences) {
  const double h = 1e-4;
  for (double r : {0.4, 2.3, 4.8}) {
    Fields plus = at_r(r + h), minus = at_r(r - h), mid = at_r(r);
    EXPECT_NEAR(mid.dfp, (plus.fp - minus.fp) / (2 * h), 1e-6 * (std::abs(mid.dfp) + 1.0));
    EXPECT_NEAR(mid.dfn, (plus.fn - minus.fn) / (2 * h), 1e-6 * (std::abs(mid.dfn) + 1.0));
    EXPECT_NE(mid.dfp, 0.0);
  }
}

}  // namespace
}  // namespace shf
