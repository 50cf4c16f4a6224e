#include "numerics/symmetric_eigen.hpp"

#include <cmath>
#include <cstddef>

namespace shf {

namespace {

// Ascending insertion sort of x[0 ... len-1] (stable).
void sort_ascending(double* x, int len) {
  for (int i = 1; i < len; ++i) {
    const double v = x[i];
    int j = i - 1;
    while (j >= 0 && x[j] > v) {
      x[j + 1] = x[j];
      --j;
    }
    x[j + 1] = v;
  }
}

void reverse(double* x, int len) {
  for (int i = 0, j = len - 1; i < j; ++i, --j) {
    const double t = x[i];
    x[i] = x[j];
    x[j] = t;
  }
}

// Number of eigenvalues below x of the tridiagonal matrix with diagonal
// d[0 ... n-1] and off-diagonal e[0 ... n-2] (Sturm sequence
// q_i = (d_i - x) - e_{i-1}^2 / q_{i-1}, near-zero pivots pushed to -1e-30).
int sturm_count(const double* d, const double* e, int n, double x) {
  constexpr double guard = 1.0e-30;
  int count = 0;
  double q = d[0] - x;
  if (std::fabs(q) < guard) q = -guard;
  if (q < 0.0) ++count;
  for (int i = 1; i < n; ++i) {
    q = (d[i] - x) - (e[i - 1] * e[i - 1]) / q;
    if (std::fabs(q) < guard) q = -guard;
    if (q < 0.0) ++count;
  }
  return count;
}

// k-th smallest eigenvalue (1-based k) by bisection on [lo, hi] down to an
// interval width of tol.
double bisect(const double* d, const double* e, int n, int k, double lo, double hi,
              double tol) {
  while (hi - lo > tol) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;  // no representable midpoint left
    if (sturm_count(d, e, n, mid) >= k) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return 0.5 * (lo + hi);
}

}  // namespace

int symmetric_eigen(double* a, int nm, int n, const EigenRequest& request, double* eig, double* vec,
                    double* scratch) {
  constexpr int kFailed = 300;
  const int nev = request.values, nvec = request.vectors, order = request.order;
  const double eps = request.eps;
  if (!(nm >= 2 && nm >= n && n >= 2 && nev >= 1 && nvec >= 0 && nev <= n &&
        nvec <= nev && eps > 0.0 && eps <= 1.0)) {
    return kFailed;
  }
  // The work vectors of n values: e (the off-diagonal) and w1 ... w5.
  const std::size_t nn = static_cast<std::size_t>(n);
  double *const e = scratch, *const w1 = e + nn, *const w2 = w1 + nn, *const w3 = w2 + nn, *const w4 = w3 + nn,
                *const w5 = w4 + nn;

  const std::size_t ld = static_cast<std::size_t>(nm);
  // 1-based views: A(i,j) of a, V(i,j) of vec, d(i) = eig, and the vectors.
  auto A = [a, ld](int i, int j) -> double& {
    return a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * ld];
  };
  auto V = [vec, ld](int i, int j) -> double& {
    return vec[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * ld];
  };
  auto d = [eig](int i) -> double& { return eig[i - 1]; };
  auto E = [e](int i) -> double& { return e[i - 1]; };

  // ---- Householder reduction to tridiagonal form --------------------------
  // Step k: u_j = a(k,j) (j > k), s = +-sqrt(sum u_j^2) with the sign of
  // a(k,k+1), u_{k+1} += s, H = u_{k+1}*s; A <- P A P with P = I - u u^T/H:
  //   p = A u / H, K = (p.u)*0.5/H, q = K u - p, A <- A + q u^T + u q^T.
  {
    auto u = [w1](int j) -> double& { return w1[j - 1]; };
    auto pq = [w2](int j) -> double& { return w2[j - 1]; };
    for (int k = 1; k <= n - 2; ++k) {
      d(k) = A(k, k);
      double sum = 0.0;
      for (int j = k + 1; j <= n; ++j) {
        u(j) = A(k, j);
        sum = sum + u(j) * u(j);
      }
      double s = std::sqrt(sum);
      if (std::signbit(A(k, k + 1))) s = -s;
      E(k) = -s;
      u(k + 1) = A(k, k + 1) + s;
      A(k, k + 1) = u(k + 1);
      const double h = u(k + 1) * s;
      if (h != 0.0) {
        // Rows in fours, their sums side by side (each in its own order).
        const auto aij = [&](int i, int j) { return (j <= i) ? A(j, i) : A(i, j); };
        int i = k + 1;
        for (; i + 3 <= n; i += 4) {
          double acc0 = 0.0, acc1 = 0.0, acc2 = 0.0, acc3 = 0.0;
          for (int j = k + 1; j <= n; ++j) {
            const double uj = u(j);
            acc0 = acc0 + aij(i, j) * uj;
            acc1 = acc1 + aij(i + 1, j) * uj;
            acc2 = acc2 + aij(i + 2, j) * uj;
            acc3 = acc3 + aij(i + 3, j) * uj;
          }
          pq(i) = acc0 / h;
          pq(i + 1) = acc1 / h;
          pq(i + 2) = acc2 / h;
          pq(i + 3) = acc3 / h;
        }
        for (; i <= n; ++i) {
          double acc = 0.0;
          for (int j = k + 1; j <= n; ++j) acc = acc + aij(i, j) * u(j);
          pq(i) = acc / h;
        }
        double pu = 0.0;
        for (int i = k + 1; i <= n; ++i) pu = pu + pq(i) * u(i);
        const double kk = pu * 0.5 / h;
        for (int i = k + 1; i <= n; ++i) pq(i) = kk * u(i) - pq(i);
        for (int i = k + 1; i <= n; ++i) {
          for (int r = k + 1; r <= i; ++r) {
            A(r, i) = A(r, i) + pq(r) * u(i) + u(r) * pq(i);
          }
        }
      }
      A(k, k) = h;
    }
    d(n - 1) = A(n - 1, n - 1);
    d(n) = A(n, n);
    E(n - 1) = A(n - 1, n);
    E(n) = 0.0;
  }

  // Column nvec of vec keeps the tridiagonal diagonal for the inverse iteration.
  if (nvec > 0) {
    for (int i = 1; i <= n; ++i) V(i, nvec) = d(i);
  }

  // anorm = max_i (|e(i-1)| + |d(i)| + |e(i)|), e(0) = 0; tol = eps*anorm.
  double anorm = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double em = (i > 1) ? std::fabs(E(i - 1)) : 0.0;
    const double row = em + std::fabs(d(i)) + std::fabs(E(i));
    if (row > anorm) anorm = row;
  }
  const double tol = eps * anorm;
  if (tol == 0.0) return kFailed;

  int nfound = n;  // number of eigenvalues delivered in eig
  if (n <= 8 * nev) {
    // ---- Root-free QR on b(j) = e(j)^2, active block 1 ... k -------------
    auto b = [w1](int j) -> double& { return w1[j - 1]; };
    for (int j = 1; j <= n - 1; ++j) b(j) = E(j) * E(j);
    const double tol2 = tol * tol;
    const int max_sweeps = 30 * n;  // per eigenvalue; never reached in practice
    int k = n;
    for (;;) {
      int sweeps = 0;
      while (b(k - 1) >= tol2) {
        if (++sweeps > max_sweeps) return kFailed;
        // Shift: the eigenvalue of the trailing 2x2 block smaller in magnitude,
        //   sigma = mu - sgn(mu)*sqrt(b(k-1) + (d(k)-mu)^2), mu = (d(k-1)+d(k))/2.
        const double mu = (d(k - 1) + d(k)) / 2.0;
        const double sgn = std::signbit(mu) ? -1.0 : 1.0;
        const double dm = d(k) - mu;
        const double sigma = mu - sgn * std::sqrt(b(k - 1) + dm * dm);
        double gamma = d(1) - sigma;
        double p = gamma * gamma;
        double c_old = 1.0;
        double s = 0.0;
        for (int i = 1; i <= k - 1; ++i) {
          const double r = p + b(i);
          if (i > 1) b(i - 1) = s * r;
          const double c = p / r;
          s = b(i) / r;
          const double alpha = d(i + 1);
          if (c == 0.0) {
            d(i) = 2.0 * gamma + alpha;
            gamma = -gamma;
            p = c_old * b(i);
          } else {
            const double gamma_new = (alpha - sigma) * c - gamma * s;
            d(i) = (gamma + alpha) - gamma_new;
            gamma = gamma_new;
            p = gamma * gamma / c;
          }
          c_old = c;
        }
        b(k - 1) = s * p;
        d(k) = gamma + sigma;
      }
      if (k == 2) break;
      --k;
    }
  } else {
    // ---- Sturm bisection for the nev lowest (order <= 0) or highest ------
    const int first = (order < 1) ? 1 : n - nev + 1;
    for (int q = 0; q < nev; ++q) {
      w1[q] = bisect(eig, e, n, first + q, -anorm, anorm, tol);
    }
    for (int q = 0; q < nev; ++q) eig[q] = w1[q];
    for (int q = nev; q < n; ++q) eig[q] = 0.0;
    nfound = nev;
  }

  sort_ascending(eig, nfound);
  if (order >= 0) reverse(eig, nfound);

  if (nvec == 0) return 0;

  // ---- Inverse iteration on the tridiagonal matrix -------------------------
  {
    auto dt = [vec, ld, nvec](int i) -> double {  // diagonal copy (column nvec)
      return vec[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nvec - 1) * ld];
    };
    auto uu = [w1](int i) -> double& { return w1[i - 1]; };  // pivots
    auto g = [w2](int i) -> double& { return w2[i - 1]; };   // first super-diagonal
    auto f = [w3](int i) -> double& { return w3[i - 1]; };   // second super-diagonal
    auto m = [w4](int i) -> double& { return w4[i - 1]; };   // multipliers
    auto x = [w5](int i) -> double& { return w5[i - 1]; };   // iterate

    const double dn = static_cast<double>(n);
    const double rteps = std::sqrt(eps);
    const double rtn = std::sqrt(dn);
    const double grp = anorm * 1.0e-6 / (dn * rteps);  // cluster width
    const double big = dn * 1.0e12 / rteps;
    const double lo = rtn * 1.0e-6;
    const double hi = rtn * 1.0e6;
    const double huge = rtn * 1.0e18;
    const int maxit = (eps < 1.0e-20) ? 3 : 2;

    int cluster_start = 1;
    for (int j = 1; j <= nvec; ++j) {
      const double lambda = d(j);
      int limit = maxit;
      if (j >= 2 && std::fabs(lambda - d(j - 1)) < grp) limit = 3;

      // Starting vector: t_i = t_{i-1} + 0.6180339*eps (mod eps) for j = 1,
      // else the previous eigenvector rotated up by one place.
      if (j == 1) {
        double t = 0.0;
        for (int i = 1; i <= n; ++i) {
          t = t + 0.6180339 * eps;
          if (t >= eps) t = t - eps;
          x(i) = t;
        }
      } else {
        for (int i = 1; i <= n - 1; ++i) x(i) = V(i + 1, j - 1);
        x(n) = V(1, j - 1);
      }

      // T - lambda*I = L U with interchanges of neighbouring rows; row i of U
      // is (u_i, g_i, f_i), the entry below u_i is e(i).
      for (int i = 1; i <= n; ++i) {
        uu(i) = dt(i) - lambda;
        g(i) = E(i);
        f(i) = 0.0;
      }
      for (int i = 1; i <= n - 1; ++i) {
        if (std::fabs(uu(i)) < std::fabs(E(i))) {
          const double mi = -uu(i) / E(i);
          double fi = g(i + 1);
          if (fi == 0.0) fi = tol;
          const double g_old = g(i);
          const double u1_old = uu(i + 1);
          uu(i) = E(i);
          g(i) = u1_old;
          f(i) = fi;
          uu(i + 1) = g_old + mi * u1_old;
          g(i + 1) = mi * fi;
          m(i) = mi;
        } else {
          if (uu(i) == 0.0) uu(i) = tol;
          const double mi = -E(i) / uu(i);
          uu(i + 1) = uu(i + 1) + mi * g(i);
          m(i) = mi;
        }
      }
      if (uu(n) == 0.0) uu(n) = tol;

      double xnorm = 0.0;  // ||x||_1 of the last solve
      int nsolve = 0;
      for (;;) {
        // U x = x by back substitution, ||x||_1 summed from x_n upwards.
        ++nsolve;
        x(n) = x(n) / uu(n);
        xnorm = std::fabs(x(n));
        x(n - 1) = (x(n - 1) - g(n - 1) * x(n)) / uu(n - 1);
        xnorm = xnorm + std::fabs(x(n - 1));
        for (int i = n - 2; i >= 1; --i) {
          x(i) = (x(i) - g(i) * x(i + 1) - f(i) * x(i + 2)) / uu(i);
          xnorm = xnorm + std::fabs(x(i));
        }
        if (xnorm <= lo || xnorm >= hi) {
          if (nsolve == limit || xnorm > big) break;
          const double scale = dn / xnorm;
          for (int i = 1; i <= n; ++i) x(i) = x(i) * scale;
        }
        if (nsolve >= limit) break;
        // x <- L^{-1} x (the same eliminations and interchanges).
        for (int i = 1; i <= n - 1; ++i) {
          if (f(i) != 0.0) {
            const double xi = x(i);
            const double xi1 = x(i + 1);
            x(i) = xi1;
            x(i + 1) = xi + m(i) * xi1;
          } else {
            x(i + 1) = x(i + 1) + m(i) * x(i);
          }
        }
      }

      // Cluster: the first index cs from the previous cluster start on with
      // |eig(cs) - lambda| < grp; inside a cluster orthogonalise against
      // the vectors cs ... j-1 in turn.
      int cs = cluster_start;
      while (cs < j && !(std::fabs(d(cs) - lambda) < grp)) ++cs;
      if (cs == j) {
        if (xnorm >= huge) {
          const double scale = dn / xnorm;
          for (int i = 1; i <= n; ++i) x(i) = x(i) * scale;
        }
      } else {
        const double scale = dn / xnorm;
        for (int i = 1; i <= n; ++i) x(i) = x(i) * scale;
        for (int q = cs; q <= j - 1; ++q) {
          double dot = 0.0;
          for (int i = 1; i <= n; ++i) dot = dot + V(i, q) * x(i);
          for (int i = 1; i <= n; ++i) x(i) = x(i) - dot * V(i, q);
        }
      }
      cluster_start = cs;

      // vec(., j) = x / ||x||_2
      double ss = 0.0;
      for (int i = 1; i <= n; ++i) ss = ss + x(i) * x(i);
      const double xl2 = std::sqrt(ss);
      for (int i = 1; i <= n; ++i) V(i, j) = x(i) / xl2;
    }
  }

  // ---- Back-transformation: v <- P_1 ... P_{n-2} v ------------------------
  //   t = -(sum_{j>k} u_j v_j)/H_k,  v_j <- v_j + t*u_j.
  for (int k = n - 2; k >= 1; --k) {
    const double h = A(k, k);
    if (h == 0.0) continue;
    // Vectors in fours, their sums side by side (each in its own order).
    int q = 1;
    for (; q + 3 <= nvec; q += 4) {
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (int j = k + 1; j <= n; ++j) {
        const double akj = A(k, j);
        s0 = s0 + akj * V(j, q);
        s1 = s1 + akj * V(j, q + 1);
        s2 = s2 + akj * V(j, q + 2);
        s3 = s3 + akj * V(j, q + 3);
      }
      const double t[4] = {-s0 / h, -s1 / h, -s2 / h, -s3 / h};
      for (int c = 0; c < 4; ++c)
        for (int j = k + 1; j <= n; ++j) V(j, q + c) = V(j, q + c) + t[c] * A(k, j);
    }
    for (; q <= nvec; ++q) {
      double sum = 0.0;
      for (int j = k + 1; j <= n; ++j) sum = sum + A(k, j) * V(j, q);
      const double t = -sum / h;
      for (int j = k + 1; j <= n; ++j) V(j, q) = V(j, q) + t * A(k, j);
    }
  }

  return 0;
}

}  // namespace shf
