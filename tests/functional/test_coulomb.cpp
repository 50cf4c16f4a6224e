#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "functional/coulomb.hpp"
#include "functional/functional.hpp"
#include "numerics/gauss.hpp"

namespace shf {
namespace {

constexpr double kE2 = 197.326968 / 137.036;  // e^2 in MeV fm

// A Gaussian charge of Z = 32 protons with range a:
// rho(r) = Z / (pi^(3/2) a^3) exp(-r^2/a^2), potential e^2 Z erf(r/a) / r.
constexpr double kZ = 32.0, kA = 2.3;
double gaussian_density(double r) { return kZ / (std::pow(kPi, 1.5) * kA * kA * kA) * std::exp(-r * r / (kA * kA)); }
double gaussian_potential(double r) {
  return r == 0.0 ? kE2 * kZ * 2.0 / (kA * std::sqrt(kPi)) : kE2 * kZ * std::erf(r / kA) / r;
}

class BasisCoulomb : public ::testing::Test {
 protected:
  void SetUp() override {
    add_rule(0.0, 25.0);
  }
  // Appends a 96-point rule on [lo, hi] with the Gaussian density at its nodes.
  void add_rule(double lo, double hi) {
    std::vector<double> x(96), w(96);
    gauss_legendre_on(x.data(), w.data(), lo, hi, 1.0, 96);
    for (int i = 0; i < 96; ++i) {
      xg_.push_back(x[i]);
      wg_.push_back(w[i]);
      rho_.push_back(gaussian_density(x[i]));
    }
  }
  struct V {
    double c, dir, ex;
  };
  V at(double r, double rhop_r) const {
    double sum = 0.0;
    ProtonCharge(static_cast<int>(xg_.size()), xg_.data(), wg_.data(), rho_.data()).integrals(&r, 1, &sum);
    const CoulombPotential c = coulomb_potential(model_, sum, rhop_r);
    return V{c.total, c.direct, c.exchange};
  }

  // The rule's own charge, 4 pi sum x^2 rho w (the weights of the rule fall
  // short of exact by a common relative 1.6e-8).
  double charge() const {
    double q = 0.0;
    for (std::size_t i = 0; i < xg_.size(); ++i) q += 4.0 * kPi * xg_[i] * xg_[i] * rho_[i] * wg_[i];
    return q;
  }

  std::vector<double> xg_, wg_, rho_;
  Functional model_;  // Coulomb with exchange
};

TEST_F(BasisCoulomb, DirectTermIsThePotentialOfTheCharge) {
  const double q = charge();
  EXPECT_NEAR(q, kZ, 1e-6 * kZ);
  // Beyond the last node e^2 Q / r.
  for (double r : {25.5, 30.0, 60.0}) EXPECT_NEAR(at(r, 0.0).dir, kE2 * q / r, 1e-13 * kE2 * q / r) << r;
  // At the centre every node uses 1/x: the potential of the Gaussian, scaled
  // by the rule's charge.
  const double v0 = gaussian_potential(0.0) * q / kZ;
  EXPECT_NEAR(at(0.0, 0.0).dir, v0, 1e-12 * v0);
  // Inside, the kink of 1/max(r, r') at the radius limits the rule's accuracy.
  for (double r : {0.7, 2.0, 4.5, 9.0})
    EXPECT_NEAR(at(r, 0.0).dir, gaussian_potential(r), 1e-3 * gaussian_potential(r)) << r;
}

TEST_F(BasisCoulomb, LongRulesGiveTheSameCharge) {
  // 288 nodes on [0, 30] in three pieces.
  xg_.clear();
  wg_.clear();
  rho_.clear();
  for (double lo : {0.0, 10.0, 20.0}) add_rule(lo, lo + 10.0);
  ASSERT_EQ(xg_.size(), 288u);
  const double q = charge();
  EXPECT_NEAR(q, kZ, 1e-6 * kZ);
  EXPECT_NEAR(at(31.0, 0.0).dir, kE2 * q / 31.0, 1e-13 * kE2 * q / 31.0);
  EXPECT_NEAR(at(3.0, 0.0).dir, gaussian_potential(3.0), 1e-3 * gaussian_potential(3.0));
}

TEST_F(BasisCoulomb, SlaterExchangeAndSwitch) {
  for (double rhop : {0.07, 1.0e-6, 0.16}) {
    const double expect = -std::cbrt(3.0 * rhop / kPi) * kE2;
    model_.coulomb = CoulombMode::On;
    const V on = at(1.5, rhop);
    EXPECT_NEAR(on.ex, expect, 1e-14 * std::abs(expect)) << rhop;
    EXPECT_EQ(on.c, on.dir + on.ex);
    model_.coulomb = CoulombMode::Direct;
    const V off = at(1.5, rhop);
    EXPECT_EQ(off.c, off.dir);
    EXPECT_EQ(off.dir, on.dir);
    EXPECT_EQ(off.ex, on.ex);  // still computed and returned
  }
  model_.coulomb = CoulombMode::On;
  for (double rhop : {0.0, -0.0, -0.02}) {
    const V v = at(1.5, rhop);
    EXPECT_EQ(v.ex, 0.0) << rhop;
    EXPECT_EQ(v.c, v.dir);
  }
}

TEST_F(BasisCoulomb, NoNodesGiveNoDirectTerm) {
  for (int npt : {0, -3}) {
    const double r = 2.0;
    double sum = 1.0;
    ProtonCharge(npt, nullptr, nullptr, nullptr).integrals(&r, 1, &sum);
    const CoulombPotential c = coulomb_potential(model_, sum, 0.05);
    EXPECT_EQ(c.direct, 0.0);
    EXPECT_LT(c.exchange, 0.0);
    EXPECT_EQ(c.total, c.direct + c.exchange);
  }
}

}  // namespace
}  // namespace shf

namespace shf {
namespace {

// The sums at several radii side by side have the bits of the sum written
// out at each radius, numerator by numerator (in, between and beyond the
// nodes; counts that fill the lanes and counts that leave some over).
TEST_F(BasisCoulomb, SumsSideBySideHaveTheBitsOfTheWrittenSum) {
  const int n = static_cast<int>(xg_.size());
  const ProtonCharge charge(n, xg_.data(), wg_.data(), rho_.data());
  const std::vector<double> radii = {0.0, 1e-30, 0.7, xg_[10], 4.5, 9.0, 25.0, 60.0, xg_[0], 3.3, 12.0};
  for (int count = 1; count <= static_cast<int>(radii.size()); ++count) {
    std::vector<double> sums(count);
    charge.integrals(radii.data(), count, sums.data());
    for (int k = 0; k < count; ++k) {
      double one = 0.0;
      for (int i = 0; i < n; ++i)
        one = one + (xg_[i] * xg_[i] * (2.0 * kPi) * rho_[i] * 2.0 / std::max(xg_[i], radii[k])) * wg_[i];
      EXPECT_EQ(std::memcmp(&one, &sums[k], sizeof one), 0) << count << " radii, radius " << radii[k];
    }
  }
}

}  // namespace
}  // namespace shf

namespace shf {
namespace {

// Split at r = r', the direct potential at the nodes of a rule is that of the
// charge to the rule's precision, where the rule summed across the kink of
// 1/max(r, r') at its own nodes is off by a part in 1e4 and always high
// (the energy too large by the kink error).
TEST(DirectCoulombAtNodes, IsThePotentialOfTheChargeWithoutTheKink) {
  std::vector<double> x(96), w(96), rho(96), sums(96);
  gauss_legendre_on(x.data(), w.data(), 0.0, 25.0, 1.0, 96);
  for (int i = 0; i < 96; ++i) rho[i] = gaussian_density(x[i]);
  const std::vector<double> v = direct_coulomb_at_nodes(x, 25.0, gaussian_density);
  ProtonCharge(96, x.data(), w.data(), rho.data()).integrals(x.data(), 96, sums.data());
  const Functional f;
  double energy = 0.0, kinked_energy = 0.0, worst = 0.0, worst_kinked = 0.0;
  for (int i = 0; i < 96; ++i) {
    const double vdir = coulomb_potential(f, sums[i], rho[i]).direct;
    const double exact = gaussian_potential(x[i]);
    worst = std::max(worst, std::fabs(v[i] - exact) / exact);
    worst_kinked = std::max(worst_kinked, std::fabs(vdir - exact) / exact);
    energy += w[i] * 4.0 * kPi * x[i] * x[i] * 0.5 * rho[i] * v[i];
    kinked_energy += w[i] * 4.0 * kPi * x[i] * x[i] * 0.5 * rho[i] * vdir;
  }
  EXPECT_LT(worst, 1e-7);  // the rules of the gaps share that shortfall
  EXPECT_GT(worst_kinked, 1e-5);
  // E = Z^2 e^2 / (a sqrt(2 pi)) for the Gaussian.
  const double exact_energy = kZ * kZ * kE2 / (kA * std::sqrt(2.0 * kPi));
  // (the 96-point weights fall short by a relative 1.6e-8)
  EXPECT_NEAR(energy, exact_energy, 5e-8 * exact_energy);
  EXPECT_GT(kinked_energy - exact_energy, 1e-5 * exact_energy);
}

}  // namespace
}  // namespace shf
