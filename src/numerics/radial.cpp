#include "numerics/radial.hpp"

#include <array>
#include <cmath>

#include "numerics/gamma.hpp"

// R_nl(r) = N_nl x^l exp(-x^2/2) L_n^(l+1/2)(x^2),  x = r/b,
// N_nl = sqrt(2 n! / Gamma(n+l+3/2) / b^3), written as the explicit sum
//   R_nl = sum_k Q_k x^l y^k,  y = -x^2,
//   Q_k  = N_nl exp(-x^2/2) Gamma(n+l+3/2) / (Gamma(k+l+3/2) (n-k)! k!).
// Every contribution c x^p y^q of a term k is built from scratch as
//   N * (x-part: c and x^p, in the order written) * exp(-x^2/2)
//     * Gamma(n+l+3/2) / Gamma(k+l+3/2) / (n-k)! * y^q / k!
// and added to (or subtracted from) one running sum, k = 0 ... n in turn.
// Contributions whose power of x or y would be negative carry a zero
// prefactor (k, k(k-1), l or l(l-1)) and are left out.

namespace shf {

namespace {

// Gamma(m + 1/2) for the small m every term asks for, taken once from
// halfintgamma (a pure function, so the values are the same bits).
double half_gamma(int m) {
  static const auto table = [] {
    std::array<double, 64> t{};
    for (int i = 0; i < 64; ++i) t[i] = halfintgamma(i);
    return t;
  }();
  return (m >= 0 && m < 64) ? table[m] : halfintgamma(m);
}

// v^p by repeated multiplication: from 1 (p even) or v (p odd), times v^2.
double ipow(double v, double v2, int p) {
  double w = (p % 2 == 1) ? v : 1.0;
  for (int i = p % 2; i < p; i += 2) w = w * v2;
  return w;
}

// Values shared by all terms of one call (the same for every term).
struct Oscillator {
  int n, l;
  double b, x, x2, y, y2, norm, gauss, gnl;

  Oscillator(int n_, int l_, double b_, double x_) : n(n_), l(l_), b(b_), x(x_) {
    x2 = x * x;
    y = -x2;
    y2 = y * y;
    // N_nl = sqrt(2 n! / Gamma(n+l+3/2) / b^3)
    norm = std::sqrt(2.0 * factrial(n) / half_gamma(n + l + 1) / (b * b * b));
    gauss = std::exp(-x * x / 2.0);
    gnl = half_gamma(n + l + 1);
  }

  double xp(int p) const { return ipow(x, x2, p); }

  // Completes a term whose x-part has been multiplied into t:
  // t * exp(-x^2/2) * Gamma(n+l+3/2) / Gamma(k+l+3/2) / (n-k)! * y^q / k!
  double finish(double t, int k, int q) const {
    t = t * gauss;
    t = t * gnl / half_gamma(k + l + 1) / intgamma(n - k + 1);
    t = t * ipow(y, y2, q);
    return t / factrial(k);
  }
};

bool outside(int n, double b, double r) { return r / b > 20.0 || n < 0; }

// The eight contributions of d^2/dr^2 (x^l exp(-x^2/2) y^k) for term k,
// each c x^p y^q, in this order:
//   1  l(l-1)/b^2          x^(l-2) y^k       (x^l)''
//   2  x^2/b^2             x^l     y^k       (exp)'', first part
//   3  -1/b^2              x^l     y^k       (exp)'', second part
//   4  -2k/b^2             x^l     y^(k-1)   (y^k)'', first part
//   5  4k(k-1) x^2/b^2     x^l     y^(k-2)   (y^k)'', second part
//   6  -2l x/b^2           x^(l-1) y^k       2 (x^l)' (exp)'
//   7  -4lk x/b^2          x^(l-1) y^(k-1)   2 (x^l)' (y^k)'
//   8  4k x^2/b^2          x^l     y^(k-1)   2 (exp)' (y^k)'
// With third = -3/b^2 the third one becomes the merged -(1 + 2)/b^2 of
// -(R'' + 2R'/r). sign = +1 adds them to sum, sign = -1 subtracts them.
double second_derivative_terms(const Oscillator& o, int k, double third, double sign, double sum) {
  const int l = o.l;
  const double x = o.x, b = o.b;
  auto add = [&](double t) { sum = (sign > 0.0) ? sum + t : sum - t; };
  // 1: Q_k (l(l-1)/b^2) x^(l-2) y^k
  if (l >= 2)
    add(o.finish(o.norm * (static_cast<double>(l * (l - 1)) / (b * b)) * o.xp(l - 2), k, k));
  // 2: Q_k (x^2/b^2) x^l y^k
  add(o.finish(o.norm * (x * x / (b * b)) * o.xp(l), k, k));
  // 3: Q_k (-1/b^2) x^l y^k   (or -3/b^2)
  add(o.finish(o.norm * (third / (b * b)) * o.xp(l), k, k));
  // 4: Q_k (-2k/b^2) x^l y^(k-1)
  if (k >= 1) add(o.finish(o.norm * (static_cast<double>(-2 * k) / (b * b)) * o.xp(l), k, k - 1));
  // 5: Q_k (4k(k-1) x^2/b^2) x^l y^(k-2)
  if (k >= 2)
    add(o.finish(o.norm * (static_cast<double>(4 * k * (k - 1)) * (x * x) / (b * b)) * o.xp(l), k,
                 k - 2));
  // 6: Q_k (-2l x/b^2) x^(l-1) y^k
  if (l >= 1)
    add(o.finish(o.norm * (static_cast<double>(-2 * l) * x / (b * b)) * o.xp(l - 1), k, k));
  // 7: Q_k (-4lk x/b^2) x^(l-1) y^(k-1)
  if (l >= 1 && k >= 1)
    add(o.finish(o.norm * (static_cast<double>(-4 * l * k) * x / (b * b)) * o.xp(l - 1), k, k - 1));
  // 8: Q_k (4k x^2/b^2) x^l y^(k-1)
  if (k >= 1)
    add(o.finish(o.norm * (static_cast<double>(4 * k) * (x * x) / (b * b)) * o.xp(l), k, k - 1));
  return sum;
}

}  // namespace

double rnl(int n, int l, double b, double r) {
  if (outside(n, b, r)) return 0.0;
  const Oscillator o(n, l, b, r / b);
  double sum = 0.0;
  for (int k = 0; k <= n; ++k) {
    // Q_k x^l y^k
    sum = sum + o.finish(o.norm * o.xp(l), k, k);
  }
  return sum;
}

double ddrrnl(int n, int l, double b, double r) {
  if (outside(n, b, r)) return 0.0;
  const Oscillator o(n, l, b, r / b);
  const double x = o.x;
  double sum = 0.0;
  for (int k = 0; k <= n; ++k) {
    // Q_k x^l (-2k x/b) y^(k-1)
    if (k >= 1)
      sum = sum + o.finish(o.norm * o.xp(l) * (static_cast<double>(-2 * k) * x / b), k, k - 1);
    // Q_k (l/b) x^(l-1) y^k
    if (l >= 1) sum = sum + o.finish(o.norm * (static_cast<double>(l) / b) * o.xp(l - 1), k, k);
    // - Q_k (x/b) x^l y^k
    sum = sum - o.finish(o.norm * (x / b) * o.xp(l), k, k);
  }
  return sum;
}

double d2dr2rnl(int n, int l, double b, double r) {
  if (outside(n, b, r)) return 0.0;
  const Oscillator o(n, l, b, r / b);
  double sum = 0.0;
  for (int k = 0; k <= n; ++k) sum = second_derivative_terms(o, k, -1.0, 1.0, sum);
  return sum;
}

// -(R'' + 2R'/r): the eight second-derivative contributions (the third with
// -3/b^2, which takes in (2/r) times -Q_k (x/b) x^l y^k), then with 2/r = (2/b)(1/x)
//   (2/b)(1/x) Q_k x^l (-2k x/b) y^(k-1)
//   (2/b)(1/x) Q_k (l/b) x^(l-1) y^k
// all subtracted from the running sum.
double pr2rnl(int n, int l, double b, double r) {
  if (outside(n, b, r)) return 0.0;
  const Oscillator o(n, l, b, r / b);
  const double x = o.x;
  double sum = 0.0;
  for (int k = 0; k <= n; ++k) {
    sum = second_derivative_terms(o, k, -3.0, -1.0, sum);
    // Q_k (2/b)(1/x) x^l (-2k x/b) y^(k-1)
    if (k >= 1)
      sum = sum - o.finish(o.norm * (2.0 / b) * (1.0 / x) * o.xp(l) *
                               (static_cast<double>(-2 * k) * x / b),
                           k, k - 1);
    // Q_k (2/b)(1/x) (l/b) x^(l-1) y^k
    if (l >= 1)
      sum = sum -
            o.finish(o.norm * (2.0 / b) * (1.0 / x) * (static_cast<double>(l) / b) * o.xp(l - 1), k,
                     k);
  }
  return sum;
}

}  // namespace shf
