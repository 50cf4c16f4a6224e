// Oscillator radial functions: normalisation, derivatives, guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <cmath>
#include <limits>
#include <vector>

#include "numerics/gamma.hpp"
#include "numerics/gauss.hpp"
#include "numerics/radial.hpp"

namespace {

using shf::d2dr2rnl;
using shf::ddrrnl;
using shf::pr2rnl;
using shf::rnl;

// The program's Gamma(1/2) = sqrt(3.1415926535).
constexpr double kSqrtPi = 1.772453850880186;

// Composite Legendre rule on [0, 20 b]: npanel panels of 48 points each.
void composite_rule(double b, int npanel, std::vector<double>& x, std::vector<double>& w) {
  const double len = 20.0 * b / npanel;
  x.assign(48 * npanel, 0.0);
  w.assign(48 * npanel, 0.0);
  for (int p = 0; p < npanel; ++p) {
    shf::gauss_legendre_on(&x[48 * p], &w[48 * p], p * len, (p + 1) * len, 1.0, 48);
  }
}

// The alternating sum over k loses accuracy as n grows (about 0.4 digits per
// unit of n); relative accuracy expected of a value with n nodes.
double series_tol(int n) { return 1e-14 * std::pow(2.5, n); }

// Generalised Laguerre polynomial L_n^(a)(t) by its three-term recurrence.
long double laguerre(int n, long double a, long double t) {
  if (n < 0) return 0.0L;
  long double p0 = 1.0L, p1 = 1.0L + a - t;
  if (n == 0) return p0;
  for (int k = 1; k < n; ++k) {
    const long double p2 = ((2 * k + 1 + a - t) * p1 - (k + a) * p0) / (k + 1);
    p0 = p1;
    p1 = p2;
  }
  return p1;
}

TEST(RadialRnl, MatchesTheLaguerreRecurrence) {
  // R = N h u with h = x^l exp(-x^2/2), u = L_n^(l+1/2)(x^2); dL_n^(a)/dt =
  // -L_(n-1)^(a+1), d2/dt2 = L_(n-2)^(a+2). The program's N uses its own
  // sqrt(pi) in Gamma(n+l+3/2), hence the last factor of N below.
  const long double pi = 3.141592653589793238462643383279L;
  for (double b : {1.8, 2.6}) {
    for (int n = 0; n <= 20; ++n) {
      for (int l = 0; l <= 3; ++l) {
        const long double norm = std::sqrt(2.0L * std::tgamma((long double)(n + 1)) /
                                           std::tgamma(n + l + 1.5L) / ((long double)b * b * b)) *
                                 std::sqrt(std::sqrt(pi) / (long double)kSqrtPi);
        const double k2 = 4.0 * n + 2.0 * l + 3.0;  // (k b)^2 of the oscillation
        double rmax = 0.0;
        std::vector<double> r, e0, e1, e2, e3;
        for (double rr = 0.05 * b; rr <= 20.0 * b; rr += 0.0417 * b) {
          const long double x = rr / (long double)b, t = x * x, a = l + 0.5L;
          const long double h = std::pow(x, (long double)l) * std::exp(-t / 2.0L);
          const long double u = laguerre(n, a, t), v1 = laguerre(n - 1, a + 1, t),
                            v2 = laguerre(n - 2, a + 2, t);
          const long double q = l / x - x;
          const long double hp = q * h, hpp = (q * q - l / (x * x) - 1.0L) * h;
          const long double up = -2.0L * x * v1, upp = -2.0L * v1 + 4.0L * t * v2;
          const long double f0 = norm * h * u;
          const long double f1 = norm / b * (hp * u + h * up);
          const long double f2 = norm / ((long double)b * b) * (hpp * u + 2.0L * hp * up + h * upp);
          rmax = std::max(rmax, std::fabs((double)f0));
          r.push_back(rr);
          e0.push_back(std::fabs(rnl(n, l, b, rr) - (double)f0));
          e1.push_back(std::fabs(ddrrnl(n, l, b, rr) - (double)f1) * b / std::sqrt(k2));
          e2.push_back(std::fabs(d2dr2rnl(n, l, b, rr) - (double)f2) * b * b / k2);
          e3.push_back(std::fabs(pr2rnl(n, l, b, rr) + (double)(f2 + 2.0L * f1 / rr)) * b * b / k2);
        }
        const double tol = series_tol(n) * rmax;
        for (std::size_t i = 0; i < r.size(); ++i) {
          ASSERT_LE(e0[i], tol) << "rnl n=" << n << " l=" << l << " b=" << b << " r=" << r[i];
          ASSERT_LE(e1[i], tol) << "ddrrnl n=" << n << " l=" << l << " b=" << b << " r=" << r[i];
          ASSERT_LE(e2[i], tol) << "d2dr2rnl n=" << n << " l=" << l << " b=" << b << " r=" << r[i];
          ASSERT_LE(e3[i], tol) << "pr2rnl n=" << n << " l=" << l << " b=" << b << " r=" << r[i];
        }
      }
    }
  }
}

TEST(RadialRnl, OrthonormalUpToTwentyNodes) {
  const double b = 1.8;
  std::vector<double> x, w;
  composite_rule(b, 12, x, w);
  // Every rule weight carries the factor exp(lnGamma(1)) (single-precision
  // constant of ln Gamma), taken out here.
  const double wfac = std::exp(shf::flgama(1.0));
  // N_nl^2 holds 1/Gamma(n+l+3/2) with the program's sqrt(pi) (1.4e-11 low).
  const double one = std::sqrt(M_PI) / kSqrtPi;
  const int nmax = 20;
  for (int l = 0; l <= 3; ++l) {
    std::vector<std::vector<double>> f(nmax + 1, std::vector<double>(x.size()));
    for (int n = 0; n <= nmax; ++n)
      for (std::size_t i = 0; i < x.size(); ++i) f[n][i] = rnl(n, l, b, x[i]);
    for (int n = 0; n <= nmax; ++n) {
      for (int m = 0; m <= n; ++m) {
        double s = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) s += f[n][i] * f[m][i] * x[i] * x[i] * w[i];
        EXPECT_NEAR(s / wfac, n == m ? one : 0.0, 1e-13 + series_tol(n))
            << "n=" << n << " m=" << m << " l=" << l;
      }
    }
  }
}

TEST(RadialRnl, LowestStateClosedForms) {
  // R_00 = 2 b^-3/2 pi^-1/4 exp(-x^2/2); R' = -(x/b) R; R'' = (x^2-1)/b^2 R;
  // -(R'' + 2R'/r) = (3 - x^2)/b^2 R.
  const double b = 2.1;
  for (double r : {0.0, 0.37, 1.9, 4.4, 9.0}) {
    const double x = r / b;
    const double c = 2.0 / std::pow(b, 1.5) / std::sqrt(kSqrtPi);
    const double rr = c * std::exp(-x * x / 2.0);
    EXPECT_NEAR(rnl(0, 0, b, r), rr, 4e-16 * c) << r;
    EXPECT_NEAR(ddrrnl(0, 0, b, r), -(x / b) * rr, 4e-16 * c) << r;
    EXPECT_NEAR(d2dr2rnl(0, 0, b, r), (x * x - 1.0) / (b * b) * rr, 4e-16 * c) << r;
    if (r > 0.0) {
      EXPECT_NEAR(pr2rnl(0, 0, b, r), (3.0 - x * x) / (b * b) * rr, 4e-16 * c) << r;
    }
  }
  // With the exact sqrt(pi) the same function to the precision of that constant.
  EXPECT_NEAR(rnl(0, 0, 1.0, 0.5), 2.0 * std::pow(M_PI, -0.25) * std::exp(-0.125), 1e-11);
}

TEST(RadialDerivatives, AgreeWithFiniteDifferencesOfRnl) {
  struct Case {
    int n, l;
    double b, r;
  };
  const Case cases[] = {{0, 0, 1.8, 1.3}, {1, 0, 1.8, 0.7}, {3, 1, 1.8, 2.9},
                        {5, 2, 2.2, 3.1}, {6, 3, 1.6, 4.0}, {2, 4, 1.0, 0.05}};
  for (const Case& c : cases) {
    // Five-point stencils (errors about 1e-12 in R', 1e-9 in R'').
    const double h = 1e-3;
    double f[5];
    for (int i = 0; i < 5; ++i) f[i] = rnl(c.n, c.l, c.b, c.r + (i - 2) * h);
    const double d1 = (f[0] - 8.0 * f[1] + 8.0 * f[3] - f[4]) / (12.0 * h);
    const double d2 = (-f[0] + 16.0 * f[1] - 30.0 * f[2] + 16.0 * f[3] - f[4]) / (12.0 * h * h);
    EXPECT_NEAR(ddrrnl(c.n, c.l, c.b, c.r), d1, 1e-10) << "n=" << c.n << " l=" << c.l;
    EXPECT_NEAR(d2dr2rnl(c.n, c.l, c.b, c.r), d2, 3e-8) << "n=" << c.n << " l=" << c.l;
    EXPECT_NEAR(pr2rnl(c.n, c.l, c.b, c.r), -(d2 + 2.0 * d1 / c.r), 3e-8)
        << "n=" << c.n << " l=" << c.l;
  }
}

TEST(RadialRnl, PositiveNearOriginForEveryN) {
  for (int n = 0; n <= 25; ++n)
    for (int l = 0; l <= 3; ++l) EXPECT_GT(rnl(n, l, 1.8, 0.01), 0.0) << n << " " << l;
}

TEST(RadialRnl, FiniteAtOriginForSWaves) {
  for (int n = 0; n <= 6; ++n) {
    EXPECT_EQ(ddrrnl(n, 0, 1.8, 0.0), 0.0) << n;
    EXPECT_TRUE(std::isfinite(d2dr2rnl(n, 0, 1.8, 0.0))) << n;
    EXPECT_LT(d2dr2rnl(n, 0, 1.8, 0.0) * rnl(n, 0, 1.8, 0.0), 0.0) << n;  // a maximum at 0
  }
}

TEST(RadialGuards, BeyondTwentyLengthsAndNegativeNGiveZero) {
  using Fn = double (*)(int, int, double, double);
  const Fn fns[] = {rnl, ddrrnl, d2dr2rnl, pr2rnl};
  const double b = 2.0;
  const double edge = 40.0;  // r/b = 20 exactly
  const double beyond = std::nextafter(edge, 100.0);
  for (Fn fn : fns) {
    EXPECT_NE(fn(3, 1, b, edge), 0.0);
    EXPECT_EQ(fn(3, 1, b, beyond), 0.0);
    EXPECT_EQ(fn(-1, 1, b, 1.5), 0.0);
    EXPECT_EQ(fn(-1, 0, b, 0.0), 0.0);
  }
}

}  // namespace

// The four functions at 280 points, bit for bit: each contribution of a term
// is formed with its x-part as one factor and the contributions in their
// fixed order, so the last bits are part of the program's results.
namespace {

struct RadialBits {
  double b, r;
  int n, l;
  std::uint64_t bits[4];
};

constexpr RadialBits kRadialBits[] = {
#include "numerics/radial_bits.inc"  // NOLINT
};

std::uint64_t bits_of(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

}  // namespace

TEST(RadialBitPatterns, AllFourFunctionsMatchTheStoredBits) {
  using Fn = double (*)(int, int, double, double);
  const Fn fns[4] = {rnl, ddrrnl, d2dr2rnl, pr2rnl};
  const char* names[4] = {"rnl", "ddrrnl", "d2dr2rnl", "pr2rnl"};
  int mismatches[4] = {0, 0, 0, 0};
  for (const RadialBits& p : kRadialBits) {
    for (int f = 0; f < 4; ++f) {
      const double v = fns[f](p.n, p.l, p.b, p.r);
      if (bits_of(v) != p.bits[f]) {
        ++mismatches[f];
        ADD_FAILURE() << names[f] << "(" << p.n << ", " << p.l << ", " << p.b << ", " << p.r
                      << ") = " << std::hexfloat << v << std::defaultfloat << " bits " << std::hex
                      << bits_of(v) << ", stored " << p.bits[f] << std::dec;
      }
    }
  }
  // The four at once: the same bits.
  for (const RadialBits& p : kRadialBits) {
    const shf::RadialValues v =
        shf::radial_values(p.n, p.l, p.b, p.r, shf::kWantRnl | shf::kWantDdr | shf::kWantD2dr2 | shf::kWantPr2);
    const double got[4] = {v.r, v.dr, v.d2r, v.pr2};
    for (int f = 0; f < 4; ++f) EXPECT_EQ(bits_of(got[f]), p.bits[f]) << names[f] << " at once";
  }
  EXPECT_EQ(std::size(kRadialBits), 280u);
  for (int f = 0; f < 4; ++f) EXPECT_EQ(mismatches[f], 0) << names[f];
}

// Several radii side by side in vector lanes: the stored bits, and for any
// radius the bits of the call for that radius alone (the origin, the edge at
// 20 lengths and beyond it, counts that do not fill the last vector, and
// orders beyond the precomputed powers).
TEST(RadialBitPatterns, RadiiInLanesGiveTheBitsOfOneRadius) {
  const unsigned all = shf::kWantRnl | shf::kWantDdr | shf::kWantD2dr2 | shf::kWantPr2;
  const auto values = [](const shf::RadialValues& v) { return std::array<double, 4>{v.r, v.dr, v.d2r, v.pr2}; };
  // The fixture's points, each with the radii of all points of its (n, l, b).
  std::size_t checked = 0;
  for (const RadialBits& p : kRadialBits) {
    std::vector<double> radii;
    std::size_t at = 0;
    for (const RadialBits& q : kRadialBits) {
      if (q.n != p.n || q.l != p.l || q.b != p.b) continue;
      if (&q == &p) at = radii.size();
      radii.push_back(q.r);
    }
    std::vector<shf::RadialValues> out(radii.size());
    shf::radial_values(p.n, p.l, p.b, radii.data(), static_cast<int>(radii.size()), all, out.data());
    const auto got = values(out[at]);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(bits_of(got[f]), p.bits[f]) << "n " << p.n << " l " << p.l << " r " << p.r;
    ++checked;
  }
  EXPECT_EQ(checked, 280u);

  struct Case {
    int n, l;
    double b;
    std::vector<double> r;
  };
  const Case cases[] = {
      {3, 1, 2.0, {0.0, 40.0, std::nextafter(40.0, 100.0), 1.5, 7.25}},  // 5 radii: one vector and one left
      {0, 0, 1.8, {0.0, 1e-30, 0.3, 2.0, 5.5, 11.0, 17.0, 25.0}},
      {7, 4, 1.9, {0.1, 0.2, 0.3}},
      {35, 2, 2.1, {0.5, 3.0, 6.0, 9.0}},  // orders beyond the kept powers
      {-1, 1, 2.0, {0.0, 1.0, 2.0, 3.0}},
  };
  for (const Case& c : cases) {
    for (unsigned want : {all, shf::kWantRnl | shf::kWantD2dr2}) {
      std::vector<shf::RadialValues> out(c.r.size());
      shf::radial_values(c.n, c.l, c.b, c.r.data(), static_cast<int>(c.r.size()), want, out.data());
      for (std::size_t i = 0; i < c.r.size(); ++i) {
        const auto got = values(out[i]), one = values(shf::radial_values(c.n, c.l, c.b, c.r[i], want));
        for (int f = 0; f < 4; ++f)
          EXPECT_EQ(bits_of(got[f]), bits_of(one[f])) << "n " << c.n << " l " << c.l << " r " << c.r[i] << " f " << f;
      }
    }
  }
}
