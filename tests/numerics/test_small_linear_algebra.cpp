// The small dense and banded solvers of the grid calculation: pentadiagonal
// factors and inertia, Jacobi rotations, Broyden mixing, and Wigner's 6j.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/broyden.hpp"
#include "numerics/jacobi.hpp"
#include "numerics/pentadiagonal.hpp"
#include "numerics/wigner.hpp"

namespace shf {
namespace {

// A random symmetric pentadiagonal matrix and its dense copy.
struct Banded {
  Pentadiagonal a;
  std::vector<double> dense;
  int n;
  explicit Banded(int size, unsigned seed) : n(size) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    a.resize(static_cast<std::size_t>(n));
    dense.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
      a.d0[i] = 4.0 * u(gen);
      if (i + 1 < n) a.d1[i] = u(gen);
      if (i + 2 < n) a.d2[i] = u(gen);
    }
    for (int i = 0; i < n; ++i) {
      dense[i * n + i] = a.d0[i];
      if (i + 1 < n) dense[i * n + i + 1] = dense[(i + 1) * n + i] = a.d1[i];
      if (i + 2 < n) dense[i * n + i + 2] = dense[(i + 2) * n + i] = a.d2[i];
    }
  }
};

TEST(Pentadiagonal, InertiaCountsTheEigenvaluesOfTheDenseMatrix) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Banded m(40, seed);
    std::vector<double> copy = m.dense, v;
    const std::vector<double> e = jacobi_eigen(copy, m.n, v);
    for (int k = 0; k + 1 < m.n; k += 3) {
      const double between = 0.5 * (e[k] + e[k + 1]);
      EXPECT_EQ(eigenvalues_below(m.a, between), k + 1) << "seed " << seed << " k " << k;
    }
    EXPECT_EQ(eigenvalues_below(m.a, e.front() - 1.0), 0);
    EXPECT_EQ(eigenvalues_below(m.a, e.back() + 1.0), m.n);
  }
}

TEST(Pentadiagonal, SolvesTheShiftedSystemEvenAtAnEigenvalue) {
  Banded m(30, 7);
  std::vector<double> copy = m.dense, v;
  const std::vector<double> e = jacobi_eigen(copy, m.n, v);
  for (double sigma : {0.3, e[5], e[0] - 0.1}) {
    PentadiagonalFactor f;
    f.factor(m.a, sigma);
    std::vector<double> b(m.n), x(m.n), ax(m.n);
    for (int i = 0; i < m.n; ++i) b[i] = std::sin(i + 1.0);
    f.solve(b.data(), x.data());
    m.a.multiply(x.data(), ax.data());
    double worst = 0.0, size = 0.0;
    for (int i = 0; i < m.n; ++i) {
      worst = std::max(worst, std::fabs(ax[i] - f.sigma() * x[i] - b[i]));
      size = std::max(size, std::fabs(x[i]));
    }
    EXPECT_LT(worst, 1e-9 * std::max(1.0, size)) << sigma;
  }
}

TEST(Jacobi, EigenpairsRebuildTheMatrixInAscendingOrder) {
  Banded m(12, 11);
  std::vector<double> copy = m.dense, v;
  const std::vector<double> e = jacobi_eigen(copy, m.n, v);
  for (int k = 0; k + 1 < m.n; ++k) EXPECT_LE(e[k], e[k + 1]);
  for (int i = 0; i < m.n; ++i)
    for (int j = 0; j < m.n; ++j) {
      double s = 0.0, o = 0.0;
      for (int k = 0; k < m.n; ++k) {
        s += v[i * m.n + k] * e[k] * v[j * m.n + k];
        o += v[k * m.n + i] * v[k * m.n + j];
      }
      EXPECT_NEAR(s, m.dense[i * m.n + j], 1e-12);
      EXPECT_NEAR(o, i == j ? 1.0 : 0.0, 1e-12);
    }
}

// A linear map x -> M x + c whose fixed point linear mixing approaches
// slowly (spectral radius of M near 1): Broyden's mixing finds it in far
// fewer steps, and with a memory that holds every step in about as many
// steps as the dimension (a secant method on a linear map).
TEST(Broyden, FindsTheFixedPointOfALinearMapFasterThanLinearMixing) {
  const int n = 20;
  std::vector<double> c(n);
  for (int i = 0; i < n; ++i) c[i] = std::cos(0.3 * i);
  const auto map = [&](const std::vector<double>& x) {
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) {
      const double diag = 0.95 * std::cos(0.17 * i);  // eigenvalues of M in [-0.95, 0.95]
      y[i] = diag * x[i] + 0.02 * (i + 1 < n ? x[i + 1] : 0.0) + c[i];
    }
    return y;
  };
  const auto steps_to_converge = [&](bool broyden, int memory) {
    BroydenMixer mixer(0.5, memory);
    std::vector<double> x(n, 0.0);
    for (int step = 1; step <= 2000; ++step) {
      const std::vector<double> gx = map(x);
      double change = 0.0;
      for (int i = 0; i < n; ++i) change = std::max(change, std::fabs(gx[i] - x[i]));
      if (change < 1e-10) return step;
      if (broyden) {
        mixer.mix(x, gx);
      } else {
        for (int i = 0; i < n; ++i) x[i] += 0.5 * (gx[i] - x[i]);
      }
    }
    return 2001;
  };
  const int linear = steps_to_converge(false, 0);
  EXPECT_GT(linear, 3 * steps_to_converge(true, 8));
  EXPECT_LE(steps_to_converge(true, 2 * n), n + 10);
}

// 6j symbols: the closed form with a zero, {a b c; 0 c b} = (-1)^(a+b+c) /
// sqrt((2b+1)(2c+1)), and the orthogonality
// sum_x (2x+1)(2f+1) {a b x; c d f} {a b x; c d f'} = delta(f, f').
TEST(Wigner6j, ClosedFormAndOrthogonality) {
  struct Triad {
    int a, b, c;  // doubled
  };
  for (const Triad t : {Triad{1, 1, 0}, Triad{2, 3, 1}, Triad{4, 5, 3}, Triad{7, 5, 6}, Triad{12, 13, 25}}) {
    const double sign = ((t.a + t.b + t.c) / 2) % 2 == 0 ? 1.0 : -1.0;
    EXPECT_NEAR(wigner_6j(t.a, t.b, t.c, 0, t.c, t.b), sign / std::sqrt((t.b + 1.0) * (t.c + 1.0)), 1e-14);
  }
  // a = 3/2, b = 5/2, c = 1, d = 2: f, f' = 3/2, 5/2, 7/2 couple to (a, d)
  // and to (c, b).
  const int a = 3, b = 5, c = 2, d = 4;
  for (int f = 3; f <= 7; f += 2)
    for (int g = 3; g <= 7; g += 2) {
      double s = 0.0;
      for (int x = 0; x <= 16; ++x) s += (x + 1.0) * (f + 1.0) * wigner_6j(a, b, x, c, d, f) * wigner_6j(a, b, x, c, d, g);
      EXPECT_NEAR(s, f == g ? 1.0 : 0.0, 1e-13) << f << " " << g;
    }
  EXPECT_EQ(wigner_6j(1, 1, 4, 1, 1, 1), 0.0);  // 1/2 1/2 2 do not couple
}

}  // namespace
}  // namespace shf
