#include "numerics/symmetric_eigen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

using Mat = std::vector<double>;  // column-major, leading dimension given separately

// Deterministic uniform numbers in [-1, 1) (splitmix64).
struct Rng {
  std::uint64_t s;
  double next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
  }
};

Mat random_symmetric(int n, std::uint64_t seed) {
  Rng rng{seed};
  Mat a(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) a[i + j * n] = a[j + i * n] = rng.next();
  return a;
}

// Reference: cyclic Jacobi rotations on a full symmetric n x n copy.
// Returns eigenvalues ascending and the matching eigenvectors (columns).
void jacobi_reference(Mat a, int n, std::vector<double>& w, Mat& v) {
  v.assign(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) v[i + i * n] = 1.0;
  auto at = [&](int i, int j) -> double& { return a[i + j * n]; };
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < j; ++i) off += at(i, j) * at(i, j);
    if (off < 1e-300) break;
    for (int p = 0; p < n - 1; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double apq = at(p, q);
        if (apq == 0.0) continue;
        const double theta = (at(q, q) - at(p, p)) / (2.0 * apq);
        const double t = (theta >= 0 ? 1.0 : -1.0) /
                         (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int k = 0; k < n; ++k) {  // columns p, q
          const double akp = at(k, p), akq = at(k, q);
          at(k, p) = c * akp - s * akq;
          at(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {  // rows p, q
          const double apk = at(p, k), aqk = at(q, k);
          at(p, k) = c * apk - s * aqk;
          at(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = v[k + p * n], vkq = v[k + q * n];
          v[k + p * n] = c * vkp - s * vkq;
          v[k + q * n] = s * vkp + c * vkq;
        }
      }
    }
  }
  std::vector<int> idx(n);
  for (int i = 0; i < n; ++i) idx[i] = i;
  std::sort(idx.begin(), idx.end(), [&](int x, int y) { return at(x, x) < at(y, y); });
  w.resize(n);
  Mat vs(static_cast<size_t>(n) * n);
  for (int k = 0; k < n; ++k) {
    w[k] = at(idx[k], idx[k]);
    for (int i = 0; i < n; ++i) vs[i + k * n] = v[i + idx[k] * n];
  }
  v = vs;
}

struct Result {
  int ierr = -1;
  std::vector<double> eig;
  Mat vec;  // nm x nvec
  Mat a;    // a on return
  std::vector<double> e;  // work array e on return (the off-diagonal)
};

// Calls symmetric_eigen on the n x n matrix `full` (column-major, ld n) embedded in an
// nm x n array whose strictly lower triangle is filled with NaN (it must not
// be read) and whose padding rows carry a sentinel.
Result solve(const Mat& full, int n, int nev, int nvec, int order, double eps = 1.0e-15,
             int nm = -1) {
  if (nm < 0) nm = n;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Result r;
  r.a.assign(static_cast<size_t>(nm) * n, 777.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) r.a[i + j * nm] = (i <= j) ? full[i + j * n] : nan;
  r.eig.assign(n, 0.0);
  r.vec.assign(static_cast<size_t>(nm) * std::max(nvec, 1), 555.0);
  std::vector<double> scratch(6 * static_cast<size_t>(n));
  r.ierr = shf::symmetric_eigen(r.a.data(), nm, n, shf::EigenRequest{nev, nvec, eps, order}, r.eig.data(),
                                r.vec.data(), scratch.data());
  r.e.assign(scratch.begin(), scratch.begin() + n);  // the tridiagonal's off-diagonal
  return r;
}

double max_abs(const Mat& a) {
  double m = 0.0;
  for (double x : a) m = std::max(m, std::fabs(x));
  return m;
}

// Checks columns 0 ... nvec-1 of r.vec (ld nm) against A: unit norm, mutual
// orthogonality and ||A v - lambda v||_inf, all relative to scale.
void check_vectors(const Mat& full, int n, int nm, int nvec, const Result& r, double scale,
                   double tol) {
  for (int p = 0; p < nvec; ++p) {
    for (int q = 0; q <= p; ++q) {
      double dot = 0.0;
      for (int i = 0; i < n; ++i) dot += r.vec[i + p * nm] * r.vec[i + q * nm];
      EXPECT_NEAR(dot, p == q ? 1.0 : 0.0, tol) << "columns " << p << "," << q;
    }
    double res = 0.0;
    for (int i = 0; i < n; ++i) {
      double av = 0.0;
      for (int k = 0; k < n; ++k) av += full[i + k * n] * r.vec[k + p * nm];
      res = std::max(res, std::fabs(av - r.eig[p] * r.vec[i + p * nm]));
    }
    EXPECT_LE(res, tol * scale) << "residual of column " << p;
  }
}

TEST(SymmetricEigen, RandomMatricesMatchJacobiReference) {
  for (int n = 2; n <= 30; ++n) {
    for (std::uint64_t seed : {11u, 29u}) {
      for (double eps : {1.0e-15, 1.0e-25}) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " seed=" << seed << " eps=" << eps);
        const Mat full = random_symmetric(n, seed * 1000 + n);
        std::vector<double> wref;
        Mat vref;
        jacobi_reference(full, n, wref, vref);
        const double scale = max_abs(wref);
        const int nm = (n % 3 == 0) ? n + 2 : n;  // some calls with padding rows
        const Result r = solve(full, n, n, n, -1, eps, nm);
        ASSERT_EQ(r.ierr, 0);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(r.eig[k], wref[k], 1e-12 * scale) << k;
        check_vectors(full, n, nm, n, r, scale, 1e-12);
        // Well separated eigenvalues: the same vector as the reference up to sign.
        for (int k = 0; k < n; ++k) {
          double gap = std::numeric_limits<double>::infinity();
          if (k > 0) gap = std::min(gap, wref[k] - wref[k - 1]);
          if (k < n - 1) gap = std::min(gap, wref[k + 1] - wref[k]);
          if (gap < 1e-3 * scale) continue;
          double dot = 0.0;
          for (int i = 0; i < n; ++i) dot += r.vec[i + k * nm] * vref[i + k * n];
          EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << "vector " << k;
        }
        for (int j = 0; j < n; ++j)  // padding rows of vec untouched
          for (int i = n; i < nm; ++i) EXPECT_EQ(r.vec[i + j * nm], 555.0);
      }
    }
  }
}

// On return a holds the reflectors: row k right of the diagonal is u of step
// k and a(k,k) = H_k, with P_k = I - u u^T / H_k. Q = P_1 ... P_{n-2} must be
// orthogonal and Q^T A Q tridiagonal with the off-diagonal left in e.
TEST(SymmetricEigen, HouseholderDataReduceToTridiagonal) {
  for (int n : {3, 6, 11}) {
    SCOPED_TRACE(n);
    const Mat full = random_symmetric(n, 77 + n);
    const Result r = solve(full, n, n, n, -1);
    ASSERT_EQ(r.ierr, 0);
    Mat q(n * n, 0.0);
    for (int i = 0; i < n; ++i) q[i + i * n] = 1.0;
    for (int k = n - 3; k >= 0; --k) {  // q <- P_k q, 0-based step k
      const double h = r.a[k + k * n];
      ASSERT_NE(h, 0.0);
      for (int c = 0; c < n; ++c) {
        double dot = 0.0;
        for (int j = k + 1; j < n; ++j) dot += r.a[k + j * n] * q[j + c * n];
        for (int j = k + 1; j < n; ++j) q[j + c * n] -= r.a[k + j * n] * dot / h;
      }
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double qtq = 0.0, t = 0.0;
        for (int k = 0; k < n; ++k) qtq += q[k + i * n] * q[k + j * n];
        for (int k = 0; k < n; ++k)
          for (int l = 0; l < n; ++l) t += q[k + i * n] * full[k + l * n] * q[l + j * n];
        EXPECT_NEAR(qtq, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
        if (std::abs(i - j) > 1) {
          EXPECT_NEAR(t, 0.0, 1e-13) << i << "," << j;
        }
        if (j == i + 1) {
          EXPECT_NEAR(t, r.e[i], 1e-13) << i;
        }
      }
    }
    EXPECT_EQ(r.e[n - 1], 0.0);
  }
}

TEST(SymmetricEigen, DiagonalMatrixGivesSortedDiagonalAndUnitVectors) {
  std::vector<std::vector<double>> cases;
  std::vector<double> three = {-1.5, 0.0, 2.25};
  do cases.push_back(three);  // every order of three values
  while (std::next_permutation(three.begin(), three.end()));
  for (int n : {4, 12, 30}) {
    std::vector<double> up(n), down(n);
    for (int i = 0; i < n; ++i) {
      up[i] = -7.5 + 1.25 * i * i;
      down[i] = static_cast<double>(n - i);
    }
    cases.push_back(up);
    cases.push_back(down);
  }
  for (const std::vector<double>& diag : cases) {
    const int n = static_cast<int>(diag.size());
    SCOPED_TRACE(testing::Message() << "n=" << n << " first=" << diag[0]);
    Mat full(n * n, 0.0);
    for (int i = 0; i < n; ++i) full[i + i * n] = diag[i];
    std::vector<double> sorted = diag;
    std::sort(sorted.begin(), sorted.end());
    const Result r = solve(full, n, n, n, -1);
    ASSERT_EQ(r.ierr, 0);
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(r.eig[k], sorted[k]);
      const auto pos = std::find(diag.begin(), diag.end(), sorted[k]) - diag.begin();
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(std::fabs(r.vec[i + k * n]), i == pos ? 1.0 : 0.0, 1e-12) << k << "," << i;
    }
  }
}

// Q diag(w) Q^T with Q from the Jacobi vectors of a random matrix.
Mat with_eigenvalues(const std::vector<double>& w, std::uint64_t seed) {
  const int n = static_cast<int>(w.size());
  std::vector<double> dummy;
  Mat q;
  jacobi_reference(random_symmetric(n, seed), n, dummy, q);
  Mat a(n * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) a[i + j * n] += q[i + k * n] * w[k] * q[j + k * n];
  for (int j = 0; j < n; ++j)  // exact symmetry
    for (int i = 0; i < j; ++i) a[j + i * n] = a[i + j * n];
  return a;
}

TEST(SymmetricEigen, DegenerateEigenvaluesGiveOrthonormalVectors) {
  struct Case {
    const char* name;
    Mat a;
    std::vector<double> w;  // exact eigenvalues, ascending
  };
  std::vector<Case> cases;
  for (int n : {2, 5, 12}) {
    Mat ones(n * n, 1.0), twoi(n * n, 0.0);
    std::vector<double> wj(n, 0.0), wi(n, 2.0);
    wj[n - 1] = n;
    for (int i = 0; i < n; ++i) twoi[i + i * n] = 2.0;
    cases.push_back({"all ones", ones, wj});
    cases.push_back({"2*identity", twoi, wi});
  }
  const std::vector<double> w1 = {-1.0, 1.0, 1.0, 1.0, 2.0, 3.0, 3.0, 4.0};
  cases.push_back({"rotated triple and double", with_eigenvalues(w1, 5), w1});
  const std::vector<double> w2 = {-4.0, -4.0, 0.5, 0.5, 0.5, 0.5, 6.0, 6.0, 6.0, 9.0};
  cases.push_back({"rotated quadruple", with_eigenvalues(w2, 8), w2});
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.w.size());
    SCOPED_TRACE(testing::Message() << c.name << " n=" << n);
    const Result r = solve(c.a, n, n, n, -1);
    ASSERT_EQ(r.ierr, 0);
    const double scale = max_abs(c.w);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(r.eig[k], c.w[k], 1e-13 * scale) << k;
    check_vectors(c.a, n, n, n, r, scale, 1e-12);
  }
}

TEST(SymmetricEigen, TwoByTwoAnalytic) {
  struct Case {
    double a11, a12, a22;
  };
  for (const Case c : {Case{2.0, 1.0, 2.0}, Case{0.0, 1.0, 0.0}, Case{1.0, -3.0, -2.0},
                       Case{-5.0, 1e-3, 4.0}, Case{1.0, 0.0, -1.0}}) {
    SCOPED_TRACE(testing::Message() << c.a11 << " " << c.a12 << " " << c.a22);
    const Mat full = {c.a11, c.a12, c.a12, c.a22};
    const double mid = 0.5 * (c.a11 + c.a22);
    const double rad = std::hypot(0.5 * (c.a11 - c.a22), c.a12);
    const Result r = solve(full, 2, 2, 2, -1);
    ASSERT_EQ(r.ierr, 0);
    const double scale = std::fabs(mid) + rad;
    EXPECT_NEAR(r.eig[0], mid - rad, 1e-14 * scale);
    EXPECT_NEAR(r.eig[1], mid + rad, 1e-14 * scale);
    check_vectors(full, 2, 2, 2, r, scale, 1e-14);
  }
}

TEST(SymmetricEigen, PositiveOrderGivesDescending) {
  for (int n : {2, 7, 20}) {
    SCOPED_TRACE(n);
    const Mat full = random_symmetric(n, 4242 + n);
    const Result up = solve(full, n, n, n, -1);
    const Result down = solve(full, n, n, n, 1);
    ASSERT_EQ(up.ierr, 0);
    ASSERT_EQ(down.ierr, 0);
    for (int k = 0; k < n; ++k) EXPECT_EQ(down.eig[k], up.eig[n - 1 - k]);
    check_vectors(full, n, n, n, down, max_abs(up.eig), 1e-12);
  }
}

TEST(SymmetricEigen, FewerVectorsThanValues) {
  const int n = 9;
  const Mat full = random_symmetric(n, 99);
  const Result all = solve(full, n, n, n, -1);
  ASSERT_EQ(all.ierr, 0);
  for (int nvec : {0, 1, 3, 4, 5, 8}) {
    SCOPED_TRACE(nvec);
    const Result r = solve(full, n, n, nvec, -1);
    ASSERT_EQ(r.ierr, 0);
    for (int k = 0; k < n; ++k) EXPECT_EQ(r.eig[k], all.eig[k]);
    check_vectors(full, n, n, nvec, r, max_abs(all.eig), 1e-12);
    // Vector j depends on the vectors before it only: the same bits however
    // many follow (the back-transformation takes the vectors by fours).
    for (int i = 0; i < n * nvec; ++i) ASSERT_EQ(std::memcmp(&r.vec[i], &all.vec[i], sizeof(double)), 0) << i;
    if (nvec == 0) {
      for (int i = 0; i < n; ++i) EXPECT_EQ(r.vec[i], 555.0);
    }
  }
}

TEST(SymmetricEigen, BisectionPathForFewEigenvalues) {
  const int n = 20;
  const Mat full = random_symmetric(n, 2024);
  std::vector<double> wref;
  Mat vref;
  jacobi_reference(full, n, wref, vref);
  const double scale = max_abs(wref);
  struct Case {
    int nev, nvec, order;
  };
  for (const Case c : {Case{1, 1, -1}, Case{2, 2, -1}, Case{2, 0, -1}, Case{2, 2, 1},
                       Case{1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "nev=" << c.nev << " nvec=" << c.nvec
                                    << " order=" << c.order);
    const Result r = solve(full, n, c.nev, c.nvec, c.order);
    ASSERT_EQ(r.ierr, 0);
    for (int k = 0; k < c.nev; ++k) {
      const double expect = c.order < 0 ? wref[k] : wref[n - 1 - k];
      EXPECT_NEAR(r.eig[k], expect, 1e-12 * scale) << k;
    }
    check_vectors(full, n, n, c.nvec, r, scale, 1e-12);
  }
}

TEST(SymmetricEigen, InvalidArgumentsLeaveOutputsUntouched) {
  struct Case {
    const char* what;
    int nm, n, nev, nvec;
    double eps;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"nm=1", 1, 1, 1, 1, 1e-15},     {"n=1", 4, 1, 1, 1, 1e-15},
      {"nm<n", 3, 4, 4, 4, 1e-15},     {"nev=0", 4, 4, 0, 0, 1e-15},
      {"nev>n", 4, 4, 5, 4, 1e-15},    {"nvec>nev", 4, 4, 3, 4, 1e-15},
      {"nvec<0", 4, 4, 4, -1, 1e-15},  {"eps=0", 4, 4, 4, 4, 0.0},
      {"eps=1.5", 4, 4, 4, 4, 1.5},    {"eps<0", 4, 4, 4, 4, -1e-15},
      {"eps=NaN", 4, 4, 4, 4, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t sz = 64;
    std::vector<double> a(sz), eig(sz), vec(sz), w(6 * sz);
    for (size_t i = 0; i < sz; ++i) a[i] = 1.0 + static_cast<double>(i % 7);
    std::fill(eig.begin(), eig.end(), -3.0);
    std::fill(vec.begin(), vec.end(), -4.0);
    std::fill(w.begin(), w.end(), -6.0);
    const std::vector<double> a0 = a, eig0 = eig, vec0 = vec, w0 = w;
    const int ierr = shf::symmetric_eigen(a.data(), c.nm, c.n, shf::EigenRequest{c.nev, c.nvec, c.eps, -1},
                                          eig.data(), vec.data(), w.data());
    EXPECT_EQ(ierr, 300);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(eig, eig0);
    EXPECT_EQ(vec, vec0);
    EXPECT_EQ(w, w0);
  }
}

TEST(SymmetricEigen, ZeroMatrixFails) {
  for (int n : {2, 6}) {
    const Result r = solve(Mat(n * n, 0.0), n, n, n, -1);
    EXPECT_EQ(r.ierr, 300) << n;
  }
}

// No hidden state and nothing random at run time: repeated and concurrent
// calls on the same input give bit-identical results.
TEST(SymmetricEigen, BitwiseReproducibleAcrossCallsAndThreads) {
  const int n = 17;
  const Mat full = random_symmetric(n, 31337);
  const Result ref = solve(full, n, n, n, -1);
  ASSERT_EQ(ref.ierr, 0);
  auto same = [&](const Result& r) {
    return r.ierr == ref.ierr &&
           std::memcmp(r.eig.data(), ref.eig.data(), n * sizeof(double)) == 0 &&
           std::memcmp(r.vec.data(), ref.vec.data(), ref.vec.size() * sizeof(double)) == 0 &&
           std::memcmp(r.a.data(), ref.a.data(), ref.a.size() * sizeof(double)) == 0;
  };
  EXPECT_TRUE(same(solve(full, n, n, n, -1)));
  std::vector<Result> out(8);
  std::vector<std::thread> pool;
  for (int t = 0; t < 8; ++t)
    pool.emplace_back([&, t] {
      for (int rep = 0; rep < 20; ++rep) out[t] = solve(full, n, n, n, -1);
    });
  for (auto& th : pool) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(same(out[t])) << t;
}

}  // namespace
