#pragma once
// The terms of the radial oscillator functions, written once for one radius
// (T = double) and for several side by side in the lanes of a vector, every
// lane with the operations of one double. Included by the translation units
// that compute them, each compiled for its own registers: the definitions
// have internal linkage, so every unit keeps its own copy built with its own
// instructions.
//
// R_nl(r) = N_nl x^l exp(-x^2/2) L_n^(l+1/2)(x^2),  x = r/b,
// N_nl = sqrt(2 n! / Gamma(n+l+3/2) / b^3), written as the explicit sum
//   R_nl = sum_k Q_k x^l y^k,  y = -x^2,
//   Q_k  = N_nl exp(-x^2/2) Gamma(n+l+3/2) / (Gamma(k+l+3/2) (n-k)! k!).
// Every contribution c x^p y^q of a term k is built from scratch as
//   N * (x-part: c and x^p, in the order written) * exp(-x^2/2)
//     * Gamma(n+l+3/2) / Gamma(k+l+3/2) / (n-k)! * y^q / k!
// and added to (or subtracted from) one running sum, k = 0 ... n in turn.
// The same code evaluates one radius (T = double) or several side by side
// (T = Lanes, every lane with the operations of one double).
// Contributions whose power of x or y would be negative carry a zero
// prefactor (k, k(k-1), l or l(l-1)) and are left out.
#include <array>
#include <cmath>

#include "numerics/gamma.hpp"
#include "numerics/lanes.hpp"
#include "numerics/radial.hpp"

namespace shf {

// The values at four radii side by side (numerics/lanes_avx2.cpp, compiled
// for 256-bit registers; called only where the processor has them).
void radial_group4(int n, int l, double b, const double* ri, unsigned want, RadialValues* out);

namespace {

// Gamma(m + 1/2) for the small m every term asks for, from the same
// function as halfintgamma, evaluated when the program is compiled.
constexpr int kHalfGammaTable = 64;
constexpr auto kHalfGamma = [] {
  std::array<double, kHalfGammaTable> t{};
  for (int i = 0; i < kHalfGammaTable; ++i) t[i] = half_integer_gamma(i);
  return t;
}();

inline double half_gamma(int m) { return (m >= 0 && m < kHalfGammaTable) ? kHalfGamma[m] : halfintgamma(m); }

inline double zero_like(double) { return 0.0; }
template <class V>
V zero_like(const V&) {
  return V{} * 0.0;
}
inline double one_like(double) { return 1.0; }
template <class V>
V one_like(const V&) {
  return V{} + 1.0;
}

// exp in every lane, each by the library's scalar exp.
inline double exp_of(double v) { return std::exp(v); }
template <class V>
V exp_of(const V& v) {
  V e;
  for (int q = 0; q < static_cast<int>(sizeof(V) / sizeof(double)); ++q) e[q] = std::exp(v[q]);
  return e;
}

// v^p by repeated multiplication: from 1 (p even) or v (p odd), times v^2.
template <class T>
T ipow(const T& v, const T& v2, int p) {
  T w = (p % 2 == 1) ? v : one_like(v);
  for (int i = p % 2; i < p; i += 2) w = w * v2;
  return w;
}

// Values shared by all terms of one call (the same for every term). The
// powers and the gamma values a term asks for are found once per call, each
// by the same rule as on its own (so with the same bits), for the usual
// small n and l; larger ones are found when asked for.
template <class T>
struct Oscillator {
  static constexpr int kKept = 32;
  int n, l;
  double b;
  T x, x2, y, y2;
  double norm;
  T gauss;
  double gnl;
  bool kept;
  T xpow[kKept], ypow[kKept];
  double hg[kKept], ig[kKept], fk[kKept];

  Oscillator(int n_, int l_, double b_, const T& x_) : n(n_), l(l_), b(b_), x(x_) {
    x2 = x * x;
    y = -x2;
    y2 = y * y;
    // N_nl = sqrt(2 n! / Gamma(n+l+3/2) / b^3)
    norm = std::sqrt(2.0 * factrial(n) / half_gamma(n + l + 1) / (b * b * b));
    gauss = exp_of(-x * x / 2.0);
    gnl = half_gamma(n + l + 1);
    kept = n < kKept && l < kKept;
    if (kept) {
      for (int p = 0; p <= l; ++p) xpow[p] = ipow(x, x2, p);
      for (int k = 0; k <= n; ++k) {
        ypow[k] = ipow(y, y2, k);
        hg[k] = half_gamma(k + l + 1);
        ig[k] = n - k <= 18 ? kFactorial[n - k] : intgamma(n - k + 1);  // (n-k)!
        fk[k] = k <= 18 ? kFactorial[k] : factrial(k);
      }
    }
  }

  T xp(int p) const { return kept ? xpow[p] : ipow(x, x2, p); }

  // Completes a term whose x-part has been multiplied into t:
  // t * exp(-x^2/2) * Gamma(n+l+3/2) / Gamma(k+l+3/2) / (n-k)! * y^q / k!
  T finish(T t, int k, int q) const {
    t = t * gauss;
    if (kept) {
      t = t * gnl / hg[k] / ig[k];
      t = t * ypow[q];
      return t / fk[k];
    }
    t = t * gnl / half_gamma(k + l + 1) / intgamma(n - k + 1);
    t = t * ipow(y, y2, q);
    return t / factrial(k);
  }
};

inline bool outside(int n, double b, double r) { return r / b > 20.0 || n < 0; }

// The x-parts below are each formed first, left to right as written, and then
// enter their term as one factor:  t = N * xpart * exp(-x^2/2) * ...

// The eight contributions of d^2/dr^2 (x^l exp(-x^2/2) y^k) for term k, in
// this order (sign, x-part, power of y):
//   1  +  (l(l-1)/(b b)) x^(l-2)               y^k       (x^l)''
//   2  +  x^l (x x/(b b))                      y^k       (exp)'', first part
//   3  -  x^l/(b b)  [3 x^l/(b b) in p_r^2]    y^k       (exp)'', second part
//   4  +  x^l (4k(k-1) x x/(b b))              y^(k-2)   (y^k)'', second part
//   5  -  x^l (2k/(b b))                       y^(k-1)   (y^k)'', first part
//   6  -  2 (l/b) x^(l-1) (x/b)                y^k       2 (x^l)' (exp)'
//   7  +  2 (l/b) x^(l-1) (-2k x/b)            y^(k-1)   2 (x^l)' (y^k)'
//   8  +  2 x^l (x/b) (2k x/b)                 y^(k-1)   2 (exp)' (y^k)'
// In -(R'' + 2R'/r) the third takes in the 2/r times the Gaussian part of R'
// (constant 1 + 2 = 3).
template <class T>
T third_term(const Oscillator<T>& o, int k, double third) {
  return o.finish(o.norm * (third * o.xp(o.l) / (o.b * o.b)), k, k);
}

// Hands the eight contributions of term k to the sink in order: add(c) or
// sub(c), and third() for the third, whose value the sink forms itself.
template <class T, class Sink>
void second_derivative_terms(const Oscillator<T>& o, int k, Sink& sink) {
  const int l = o.l;
  const T x = o.x;
  const double b = o.b;
  if (l >= 2) sink.add(o.finish(o.norm * (static_cast<double>(l * (l - 1)) / (b * b) * o.xp(l - 2)), k, k));
  sink.add(o.finish(o.norm * (o.xp(l) * (x * x / (b * b))), k, k));
  sink.third();
  if (k >= 2)
    sink.add(o.finish(o.norm * (o.xp(l) * (static_cast<double>(4 * k * (k - 1)) * x * x / (b * b))), k, k - 2));
  if (k >= 1) sink.sub(o.finish(o.norm * (o.xp(l) * (static_cast<double>(2 * k) / (b * b))), k, k - 1));
  if (l >= 1) sink.sub(o.finish(o.norm * (2.0 * (static_cast<double>(l) / b) * o.xp(l - 1) * (x / b)), k, k));
  if (l >= 1 && k >= 1)
    sink.add(o.finish(o.norm * (2.0 * (static_cast<double>(l) / b) * o.xp(l - 1) * (static_cast<double>(-2 * k) * x / b)),
                      k, k - 1));
  if (k >= 1)
    sink.add(o.finish(o.norm * (2.0 * o.xp(l) * (x / b) * (static_cast<double>(2 * k) * x / b)), k, k - 1));
}

// One running sum with the third contribution for `third`.
template <class T>
struct OneSum {
  const Oscillator<T>& o;
  int k;
  double third_factor;
  T sum;
  void add(const T& c) { sum = sum + c; }
  void sub(const T& c) { sum = sum - c; }
  void third() { sum = sum - third_term(o, k, third_factor); }
};

// The sums of R'' (third 1) and of -(R'' + 2R'/r) (third 3) side by side:
// the contributions they share are formed once.
template <class T>
struct TwoSums {
  const Oscillator<T>& o;
  int k;
  T d2, pr2;
  void add(const T& c) {
    d2 = d2 + c;
    pr2 = pr2 + c;
  }
  void sub(const T& c) {
    d2 = d2 - c;
    pr2 = pr2 - c;
  }
  void third() {
    d2 = d2 - third_term(o, k, 1.0);
    pr2 = pr2 - third_term(o, k, 3.0);
  }
};

template <class T>
T second_derivative_terms(const Oscillator<T>& o, int k, double third, T sum) {
  OneSum<T> sink{o, k, third, sum};
  second_derivative_terms(o, k, sink);
  return sink.sum;
}

template <class T>
T rnl_sum(const Oscillator<T>& o) {
  T sum = zero_like(o.x);
  for (int k = 0; k <= o.n; ++k) {
    // Q_k x^l y^k
    sum = sum + o.finish(o.norm * o.xp(o.l), k, k);
  }
  return sum;
}

// Three contributions per k: of y^k, of x^l and of the Gaussian.
template <class T>
T ddrrnl_sum(const Oscillator<T>& o) {
  const int l = o.l;
  const T x = o.x;
  const double b = o.b;
  T sum = zero_like(x);
  for (int k = 0; k <= o.n; ++k) {
    // + Q_k x^l (-2k x/b) y^(k-1)
    if (k >= 1)
      sum = sum + o.finish(o.norm * (o.xp(l) * (static_cast<double>(-2 * k) * x / b)), k, k - 1);
    // + Q_k (l/b) x^(l-1) y^k
    if (l >= 1) sum = sum + o.finish(o.norm * (static_cast<double>(l) / b * o.xp(l - 1)), k, k);
    // - Q_k (x/b) x^l y^k
    sum = sum - o.finish(o.norm * (x / b * o.xp(l)), k, k);
  }
  return sum;
}

template <class T>
T d2dr2rnl_sum(const Oscillator<T>& o) {
  T sum = zero_like(o.x);
  for (int k = 0; k <= o.n; ++k) sum = second_derivative_terms(o, k, 1.0, sum);
  return sum;
}

// -(R'' + 2R'/r): per k the eight second-derivative contributions (the third
// with 3 x^l/(b b)), then, with 2/r = (2/b)(1/x),
//   9   +  (2/b)(1/x)(l/b) x^(l-1)         y^k
//   10  +  (2/b)(1/x) x^l (-2k x/b)        y^(k-1)
// and the whole sum negated at the end.
template <class T>
T pr2_terms(const Oscillator<T>& o, int k, T sum) {
  const int l = o.l;
  const T x = o.x;
  const double b = o.b;
  if (l >= 1) sum = sum + o.finish(o.norm * (2.0 / b * (1.0 / x) * (static_cast<double>(l) / b) * o.xp(l - 1)), k, k);
  if (k >= 1)
    sum = sum + o.finish(o.norm * (2.0 / b * (1.0 / x) * o.xp(l) * (static_cast<double>(-2 * k) * x / b)), k, k - 1);
  return sum;
}

template <class T>
T pr2rnl_sum(const Oscillator<T>& o) {
  T sum = zero_like(o.x);
  for (int k = 0; k <= o.n; ++k) {
    sum = second_derivative_terms(o, k, 3.0, sum);
    sum = pr2_terms(o, k, sum);
  }
  return -sum;
}

// R'' and -(R'' + 2R'/r) together, each with the bits of its own sum.
template <class T>
void d2dr2_and_pr2_sums(const Oscillator<T>& o, T& d2, T& pr2) {
  TwoSums<T> sink{o, 0, zero_like(o.x), zero_like(o.x)};
  for (int k = 0; k <= o.n; ++k) {
    sink.k = k;
    second_derivative_terms(o, k, sink);
    sink.pr2 = pr2_terms(o, k, sink.pr2);
  }
  d2 = sink.d2;
  pr2 = -sink.pr2;
}

// The values at the N radii ri[0 .. N-1], side by side in the lanes of V.
template <class V, int N>
void radial_group(int n, int l, double b, const double* ri, unsigned want, RadialValues* out) {
  V x;
  for (int q = 0; q < N; ++q) x[q] = ri[q];
  x = x / b;
  const Oscillator<V> o(n, l, b, x);
  V v[4] = {};
  if (want & kWantRnl) v[0] = rnl_sum(o);
  if (want & kWantDdr) v[1] = ddrrnl_sum(o);
  if ((want & kWantD2dr2) && (want & kWantPr2)) {
    d2dr2_and_pr2_sums(o, v[2], v[3]);
  } else {
    if (want & kWantD2dr2) v[2] = d2dr2rnl_sum(o);
    if (want & kWantPr2) v[3] = pr2rnl_sum(o);
  }
  for (int k = 0; k < N; ++k) {
    RadialValues& o_k = out[k];
    o_k = RadialValues{};
    if (outside(n, b, ri[k])) continue;
    if (want & kWantRnl) o_k.r = v[0][k];
    if (want & kWantDdr) o_k.dr = v[1][k];
    if (want & kWantD2dr2) o_k.d2r = v[2][k];
    if (want & kWantPr2) o_k.pr2 = v[3][k];
  }
}

}  // namespace

}  // namespace shf
