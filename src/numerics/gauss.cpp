#include "numerics/gauss.hpp"

#include <cmath>
#include <complex>

#include "support/errors.hpp"
#include "numerics/gamma.hpp"

namespace shf {

namespace {

// Single-precision coefficients of the starting guesses, widened to double.
constexpr double single(float v) { return static_cast<double>(v); }

constexpr double kPi = 3.141592653589793;

// Limits beyond +-5e19 stand for infinity.
constexpr double kInfinity = 5.0e19;

constexpr int kMaxPoints = 100;

}  // namespace

// Monic polynomials p_0 = 1, p_1 = x + (alf - bta)/(alf + bta + 2),
// p_j = (x - B(j)) p_{j-1} - C(j) p_{j-2}; roots by Newton from the usual
// asymptotic starting values, weights CC / (p'_nn p_{nn-1}).
JacobiSums gauss_jacobi(int nn, const JacobiRecurrence& rec, double eps, double* x, double* a, Warnings* warnings) {
  const double alf = rec.alf, bta = rec.bta;
  const double* B = rec.B;
  const double* C = rec.C;
  double csx = 0.0, csa = 0.0;
  const double fn = static_cast<double>(nn);
  // CC = 2^(alf+bta+1) exp(lnG(alf+1) + lnG(bta+1) - lnG(alf+bta+2)) C(2)...C(nn)
  double cc = std::pow(2.0, alf + bta + 1.0) *
              std::exp(flgama(alf + 1.0, warnings) + flgama(bta + 1.0, warnings) - flgama(alf + bta + 2.0, warnings));
  const double tsx = fn * (bta - alf) / (alf + bta + 2.0 * fn);
  const double tsa = cc;
  for (int j = 2; j <= nn; ++j) cc = cc * C[j - 1];

  double z = 0.0;
  for (int i = 1; i <= nn; ++i) {
    if (i == 1) {
      // largest zero
      const double an = alf / fn;
      const double bn = bta / fn;
      const double r1 = (1.0 + alf) * (single(2.78f) / (4.0 + fn * fn) + single(0.768f) * an / fn);
      const double r2 = 1.0 + single(1.48f) * an + single(0.96f) * bn + single(0.452f) * (an * an) +
                        single(0.83f) * an * bn;
      z = 1.0 - r1 / r2;
    } else if (i == 2) {
      // second zero
      const double r1 = (single(4.1f) + alf) / ((1.0 + alf) * (1.0 + single(0.156f) * alf));
      const double r2 = 1.0 + single(0.06f) * (fn - 8.0) * (1.0 + single(0.12f) * alf) / fn;
      const double r3 = 1.0 + single(0.012f) * bta * (1.0 + 0.25 * std::fabs(alf)) / fn;
      z = z - (1.0 - z) * r1 * r2 * r3;
    } else if (i == 3) {
      // third zero
      const double r1 = (single(1.67f) + single(0.28f) * alf) / (1.0 + single(0.37f) * alf);
      const double r2 = 1.0 + single(0.22f) * (fn - 8.0) / fn;
      const double r3 = 1.0 + 8.0 * bta / ((6.28 + bta) * (fn * fn));
      z = z - (x[0] - z) * r1 * r2 * r3;
    } else if (i <= nn - 2) {
      // middle zeros
      z = 3.0 * x[i - 2] - 3.0 * x[i - 3] + x[i - 4];
    } else if (i == nn - 1) {
      // second-last zero
      const double r1 = (1.0 + single(0.235f) * bta) / (0.766 + single(0.119f) * bta);
      const double r2 =
          1.0 / (1.0 + single(0.639f) * (fn - 4.0) / (1.0 + single(0.71f) * (fn - 4.0)));
      const double r3 = 1.0 / (1.0 + 20.0 * alf / ((7.5 + alf) * (fn * fn)));
      z = z + (z - x[i - 3]) * r1 * r2 * r3;
    } else {
      // last zero
      const double r1 = (1.0 + single(0.37f) * bta) / (1.67 + single(0.28f) * bta);
      const double r2 = 1.0 / (1.0 + single(0.22f) * (fn - 8.0) / fn);
      const double r3 = 1.0 / (1.0 + 8.0 * alf / ((6.28 + alf) * (fn * fn)));
      z = z + (z - x[i - 3]) * r1 * r2 * r3;
    }

    // Newton: at most 10 corrections, stop once |d| <= eps.
    double dp = 0.0;
    double pm1 = 0.0;
    for (int iter = 1; iter <= 10; ++iter) {
      double p2 = 1.0;  // p_{j-2}
      double dp2 = 0.0;
      double p1 = z + (alf - bta) / (alf + bta + 2.0);  // p_{j-1}
      double dp1 = 1.0;
      double p = p1;
      dp = dp1;
      pm1 = p2;
      for (int j = 2; j <= nn; ++j) {
        const double zb = z - B[j - 1];
        p = zb * p1 - C[j - 1] * p2;
        dp = zb * dp1 + p1 - C[j - 1] * dp2;
        pm1 = p1;
        p2 = p1;
        dp2 = dp1;
        p1 = p;
        dp1 = dp;
      }
      const double d = p / dp;
      z = z - d;
      if (std::fabs(d) <= eps) break;
    }

    x[i - 1] = z;
    a[i - 1] = cc / (dp * pm1);
    csx = csx + z;
    csa = csa + a[i - 1];
  }
  return JacobiSums{csx, csa, tsx, tsa};
}

void gauss_legendre(int npt, double s, int mode, double* x, double* w) {
  double B[kMaxPoints];
  double C[kMaxPoints];
  double X[kMaxPoints];
  double A[kMaxPoints];
  // B(j) = 0; C(1) = 0, C(j) = 4(j-1)^4 / ((2j-1)(2j-2)^2(2j-3))
  for (int j = 1; j <= kMaxPoints; ++j) B[j - 1] = 0.0;
  C[0] = 0.0;
  for (int j = 2; j <= kMaxPoints; ++j) {
    const int num = 4 * (j - 1) * (j - 1) * (j - 1) * (j - 1);
    const int den = (2 * j - 1) * (2 * j - 2) * (2 * j - 2) * (2 * j - 3);
    C[j - 1] = static_cast<double>(num) / static_cast<double>(den);
  }
  gauss_jacobi(npt, JacobiRecurrence{0.0, 0.0, B, C}, 1.0e-30, X, A);

  if (mode == 0) {
    // positive nodes, smallest first
    const int h = npt / 2;
    for (int j = 1; j <= h; ++j) {
      x[j - 1] = X[h - j];
      w[j - 1] = A[h - j];
    }
    return;
  }
  for (int j = 1; j <= npt; ++j) {
    const double xi = X[npt - j];
    double theta, factor, c;
    if (mode == 1) {
      // onto (0, inf): x = s tan(pi (1 + xi)/4)
      theta = kPi * (1.0 + xi) / 4.0;
      factor = kPi / 4.0;
      c = std::cos((1.0 + xi) * 0.7853981633974483);
    } else {
      // onto (-inf, inf): x = s tan(pi xi/2)
      theta = kPi * xi / 2.0;
      factor = kPi / 2.0;
      c = std::cos(xi * 1.5707963267948966);
    }
    const std::complex<double> e = std::exp(std::complex<double>(0.0, theta));
    x[j - 1] = s * (e.imag() / e.real());
    w[j - 1] = s * factor * A[npt - j] / (c * c);
    if (w[j - 1] < 0.0) throw Error(ErrorKind::InvalidArgument, "Wrong weight.");
  }
}

void gauss_legendre_on(double* x, double* w, double lower, double upper, double s, int npt) {
  const bool lower_inf = lower < -kInfinity;
  const bool upper_inf = upper > kInfinity;
  const int h = npt / 2;
  double t[kMaxPoints];
  double v[kMaxPoints];

  if (lower_inf && upper_inf) {
    // An odd count is refused too: the two half-line rules give only npt - 1 points.
    if (npt > 197 || h % 2 != 0 || npt % 2 != 0)
      throw Error(ErrorKind::InvalidArgument, "NPT/2 should be even and less than 100.");
    gauss_legendre(h, s, 1, t, v);
    for (int j = 1; j <= h; ++j) {
      x[j - 1] = -t[h - j];
      w[j - 1] = v[h - j];
    }
    for (int j = 1; j <= h; ++j) {
      x[h + j - 1] = t[j - 1];
      w[h + j - 1] = v[j - 1];
    }
    return;
  }

  if (npt > 98 || npt % 2 != 0) throw Error(ErrorKind::InvalidArgument, "NPT should be even and less than 100.");

  if (!lower_inf && !upper_inf) {
    // Legendre rule on [lower, upper], symmetric about the midpoint m
    gauss_legendre(npt, s, 0, t, v);
    const double m = (lower + upper) * 0.5;
    const double o = (upper - lower) * 0.5;
    for (int j = 1; j <= h; ++j) {
      x[j - 1] = m - t[h - j] * o;
      w[j - 1] = v[h - j] * o;
    }
    for (int j = 1; j <= npt - h; ++j) {
      x[h + j - 1] = t[j - 1] * o + m;
      w[h + j - 1] = v[j - 1] * o;
    }
  } else if (!lower_inf) {
    // [lower, inf)
    gauss_legendre(npt, s, 1, t, v);
    for (int j = 1; j <= npt; ++j) {
      x[j - 1] = lower + t[j - 1];
      w[j - 1] = v[j - 1];
    }
  } else {
    // (-inf, upper]
    gauss_legendre(npt, s, 1, t, v);
    for (int j = 1; j <= npt; ++j) {
      x[j - 1] = upper - t[npt - j];
      w[j - 1] = v[npt - j];
    }
  }
}

double quadrature_sum(const double* f, const double* w, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum = sum + f[i] * w[i];
  return sum;
}

}  // namespace shf
