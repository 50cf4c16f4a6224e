// Gauss-Legendre rules: finite and infinite intervals, point-count checks,
// the Jacobi root finder and the weighted sum.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "numerics/gamma.hpp"
#include "numerics/gauss.hpp"
#include "numerics/standard_rule.hpp"
#include "testing/errors.hpp"

namespace {

using shf::gauss_legendre_on;
using shf::gauss_legendre;
using shf::quadrature_sum;
using shf::gauss_jacobi;
using shf::JacobiRecurrence;
using shf::JacobiSums;

// Every weight carries exp(lnGamma(1)) = 1 - 1.56e-8 (single-precision
// constant of ln Gamma).
double weight_factor() { return std::exp(shf::flgama(1.0)); }

// Legendre recurrence coefficients of the monic polynomials.
void legendre_coefficients(int n, std::vector<double>& B, std::vector<double>& C) {
  B.assign(n, 0.0);
  C.assign(n, 0.0);
  for (int j = 2; j <= n; ++j)
    C[j - 1] = (j - 1.0) * (j - 1.0) / ((2.0 * j - 1.0) * (2.0 * j - 3.0));
}

TEST(GaussRule, NinetySixPointsOnZeroToTwentyFive) {
  double x[96], w[96];
  gauss_legendre_on(x, w, 0.0, 25.0, 1.0, 96);
  const double q = weight_factor();
  EXPECT_NEAR(q, 1.0 - 1.5634e-8, 1e-12);
  double wsum = 0.0;
  for (int i = 0; i < 96; ++i) {
    EXPECT_GT(x[i], 0.0);
    EXPECT_LT(x[i], 25.0);
    if (i > 0) {
      EXPECT_LT(x[i - 1], x[i]);
    }
    EXPECT_NEAR(x[i] + x[95 - i], 25.0, 8e-15) << i;
    EXPECT_EQ(w[i], w[95 - i]) << i;
    wsum += w[i];
  }
  EXPECT_NEAR(wsum, 25.0 * q, 1e-13);
  EXPECT_LT(wsum, 25.0 * (1.0 - 1.5e-8));
}

TEST(GaussRule, FiniteRulesIntegratePolynomialsToDegreeTwoNMinusOne) {
  struct Case {
    int npt;
    double lower, upper;
  };
  const double q = weight_factor();
  for (const Case c : {Case{2, -1.0, 1.0}, Case{10, 3.0, 4.5}, Case{48, -7.0, 2.0},
                       Case{96, 0.0, 25.0}, Case{98, 0.0, 17.0}}) {
    std::vector<double> x(c.npt), w(c.npt);
    gauss_legendre_on(x.data(), w.data(), c.lower, c.upper, 1.0, c.npt);
    const double m = 0.5 * (c.lower + c.upper), o = 0.5 * (c.upper - c.lower);
    // int_{-1}^{1} t^d dt with t = (x - m)/o
    for (int d = 0; d <= 2 * c.npt - 1; ++d) {
      double s = 0.0;
      for (int i = 0; i < c.npt; ++i) s += w[i] * std::pow((x[i] - m) / o, d);
      const double exact = (d % 2 == 0) ? 2.0 / (d + 1) : 0.0;
      EXPECT_NEAR(s / (o * q), exact, 1e-13) << "npt=" << c.npt << " d=" << d;
    }
    for (int i = 1; i < c.npt; ++i) EXPECT_LT(x[i - 1], x[i]) << "npt=" << c.npt;
  }
}

TEST(GaussRule, InfiniteLimitsUseTheTangentMapping) {
  // With x = s tan(theta) the integrand s^-1 /(1 + (x/s)^2) becomes constant
  // in the rule variable, so every rule gives the exact value times q.
  const double q = weight_factor();
  const double big = 5.0000001e19;
  struct Case {
    double lower, upper, s;
    int npt;
    double origin, exact;  // integrand 1/(s (1 + ((x - origin)/s)^2))
  };
  for (const Case c :
       {Case{0.0, big, 1.0, 16, 0.0, M_PI / 2}, Case{2.5, 1e30, 2.0, 96, 2.5, M_PI / 2},
        Case{-big, 3.0, 1.0, 10, 3.0, M_PI / 2}, Case{-big, big, 1.5, 8, 0.0, M_PI},
        Case{-1e25, 1e25, 1.0, 196, 0.0, M_PI}}) {
    std::vector<double> x(c.npt), w(c.npt);
    gauss_legendre_on(x.data(), w.data(), c.lower, c.upper, c.s, c.npt);
    double s = 0.0;
    for (int i = 0; i < c.npt; ++i) {
      const double u = (x[i] - c.origin) / c.s;
      s += w[i] / (c.s * (1.0 + u * u));
      EXPECT_GT(w[i], 0.0);
      if (i > 0) {
        EXPECT_LT(x[i - 1], x[i]) << "npt=" << c.npt;
      }
    }
    EXPECT_NEAR(s, c.exact * q, 1e-13) << "npt=" << c.npt;
    if (c.lower > -big) {
      EXPECT_GT(x[0], c.lower);
    }
    if (c.upper < big) {
      EXPECT_LT(x[c.npt - 1], c.upper);
    }
    if (c.lower <= -big && c.upper >= big) {
      for (int i = 0; i < c.npt; ++i) EXPECT_EQ(x[i], -x[c.npt - 1 - i]);
    }
  }
  // A genuine integral on the half line: int_0^inf exp(-x) dx = 1.
  double x[96], w[96];
  gauss_legendre_on(x, w, 0.0, 1e20, 1.0, 96);
  double s = 0.0;
  for (int i = 0; i < 96; ++i) s += w[i] * std::exp(-x[i]);
  EXPECT_NEAR(s, q, 1e-9);
}

TEST(GaussRule, FiveTimesTenToTheNineteenIsFinite) {
  double x[8], w[8];
  gauss_legendre_on(x, w, -5e19, 5e19, 1.0, 8);
  double wsum = 0.0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_GT(x[i], -5e19);
    EXPECT_LT(x[i], 5e19);
    EXPECT_EQ(x[i], -x[7 - i]);
    wsum += w[i];
  }
  EXPECT_NEAR(wsum / 1e20, weight_factor(), 1e-14);
}

TEST(GaussGausnew, ModesZeroAndWholeLine) {
  // Mode 0: the positive half of the rule, ascending; an odd count has h
  // positive nodes and the middle node 0 is left out.
  for (int npt : {9, 10}) {
    double x[5], w[5], xa[10], wa[10];
    gauss_legendre(npt, 1.0, 0, x, w);
    gauss_legendre_on(xa, wa, -1.0, 1.0, 1.0, 10);
    for (int j = 0; j < npt / 2; ++j) {
      EXPECT_GT(x[j], 0.0);
      if (j > 0) {
        EXPECT_LT(x[j - 1], x[j]);
      }
      if (npt == 10) {
        EXPECT_EQ(x[j], xa[5 + j]);
        EXPECT_EQ(w[j], wa[5 + j]);
      }
    }
  }
  // Any other mode: onto (-inf, inf) with x = s tan(pi xi/2).
  double x[12], w[12];
  gauss_legendre(12, 1.0, 7, x, w);
  double s = 0.0;
  for (int i = 0; i < 12; ++i) {
    s += w[i] / (1.0 + x[i] * x[i]);
    if (i > 0) {
      EXPECT_LT(x[i - 1], x[i]);
    }
  }
  EXPECT_NEAR(s, M_PI * weight_factor(), 1e-14);
}

TEST(GaussJacobi, TwoPointLegendre) {
  std::vector<double> B, C;
  legendre_coefficients(2, B, C);
  double x[2], a[2];
  const JacobiSums sums = gauss_jacobi(2, JacobiRecurrence{0.0, 0.0, B.data(), C.data()}, 1e-30, x, a);
  const double csx = sums.nodes, csa = sums.weights, tsx = sums.exact_nodes, tsa = sums.exact_weights;
  const double q = weight_factor();
  EXPECT_NEAR(x[0], 1.0 / std::sqrt(3.0), 2e-16);
  EXPECT_NEAR(x[1], -1.0 / std::sqrt(3.0), 2e-16);
  EXPECT_NEAR(a[0], q, 4e-16);
  EXPECT_NEAR(a[1], q, 4e-16);
  EXPECT_EQ(tsx, 0.0);
  EXPECT_NEAR(tsa, 2.0 * q, 4e-16);
  EXPECT_NEAR(csx, 0.0, 4e-16);
  EXPECT_NEAR(csa, tsa, 1e-15);
}

TEST(GaussJacobi, FiftyPointLegendreRootsAndSums) {
  // Roots of P_50 (checked with the unnormalised Legendre recurrence),
  // largest first, and the computed sums equal to the exact ones.
  const int n = 50;
  std::vector<double> B, C, x(n), a(n);
  legendre_coefficients(n, B, C);
  const JacobiSums sums = gauss_jacobi(n, JacobiRecurrence{0.0, 0.0, B.data(), C.data()}, 1e-30, x.data(), a.data());
  const double csx = sums.nodes, csa = sums.weights, tsx = sums.exact_nodes, tsa = sums.exact_weights;
  for (int i = 0; i < n; ++i) {
    double p0 = 1.0, p1 = x[i], dp = 0.0;
    for (int j = 2; j <= n; ++j) {
      const double p2 = ((2.0 * j - 1.0) * x[i] * p1 - (j - 1.0) * p0) / j;
      p0 = p1;
      p1 = p2;
    }
    dp = n * (x[i] * p1 - p0) / (x[i] * x[i] - 1.0);
    EXPECT_LT(std::fabs(p1 / dp), 1e-15) << i;
    // w = 2/((1 - x^2) P'_n(x)^2)
    EXPECT_NEAR(a[i] / (2.0 / ((1.0 - x[i] * x[i]) * dp * dp)), weight_factor(), 1e-12) << i;
    if (i > 0) {
      EXPECT_LT(x[i], x[i - 1]);
    }
  }
  EXPECT_NEAR(csx, tsx, 1e-14);
  EXPECT_NEAR(csa, tsa, 1e-14);
}

TEST(QuadratureSum, SumsInOrderAndZeroForNoPoints) {
  const double f[3] = {1e16, 1.0, -1e16};
  const double w[3] = {1.0, 1.0, 1.0};
  EXPECT_EQ(quadrature_sum(f, w, 0), 0.0);
  EXPECT_EQ(quadrature_sum(f, w, -2), 0.0);
  EXPECT_EQ(quadrature_sum(f, w, 3), 0.0);  // (1e16 + 1) - 1e16 in this order
  const double g[3] = {0.5, -2.0, 3.0};
  const double v[3] = {4.0, 0.25, 2.0};
  EXPECT_EQ(quadrature_sum(g, v, 3), 7.5);
}

TEST(Gauss, PointCountsAndWeightsAreChecked) {
  double x[200], w[200];
  const char* kFinite = " NPT should be even and less than 100\\.";
  const char* kInfinite = " NPT/2 should be even and less than 100\\.";
  struct Case {
    double lower, upper;
    int npt;
    const char* message;
  };
  for (const Case& c : {Case{0.0, 25.0, 100, kFinite}, Case{0.0, 25.0, 95, kFinite}, Case{0.0, 1e20, 7, kFinite},
                        Case{-1e20, 0.0, 100, kFinite}, Case{-1e20, 1e20, 6, kInfinite},
                        Case{-1e20, 1e20, 198, kInfinite},
                        // Odd counts with an even half are refused as well (9: h = 4).
                        Case{-1e20, 1e20, 9, kInfinite}})
    shf::test::expect_error([&] { gauss_legendre_on(x, w, c.lower, c.upper, 1.0, c.npt); }, shf::ErrorKind::InvalidArgument,
                       c.message);
  // A negative scale makes negative weights.
  shf::test::expect_error([&] { gauss_legendre(8, -1.0, 1, x, w); }, shf::ErrorKind::InvalidArgument, " Wrong weight\\.");
}

}  // namespace

namespace shf {
namespace {

// The stored 96-point rule is the one gauss_legendre_on builds, bit for bit.
TEST(StandardRule, IsTheRuleGaussLegendreOnBuilds) {
  double x[96], w[96];
  gauss_legendre_on(x, w, 0.0, 25.0, 1.0, 96);
  const GaussRule96& r = standard_rule();
  EXPECT_EQ(std::memcmp(r.x, x, sizeof x), 0);
  EXPECT_EQ(std::memcmp(r.w, w, sizeof w), 0);
  GaussRule96 own;
  EXPECT_EQ(&rule_on(25.0, own), &r);
  EXPECT_EQ(&rule_on(24.0, own), &own);
  gauss_legendre_on(x, w, 0.0, 24.0, 1.0, 96);
  EXPECT_EQ(std::memcmp(own.x, x, sizeof x), 0);
}

}  // namespace
}  // namespace shf
