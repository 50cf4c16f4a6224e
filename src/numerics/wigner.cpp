#include "numerics/wigner.hpp"

#include <algorithm>
#include <cmath>

namespace shf {

namespace {

// n! for n >= 0.
double factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// Whether a, b, c (doubled) satisfy the triangle rule with an integer sum.
bool couples(int a, int b, int c) {
  return a >= 0 && b >= 0 && c >= 0 && c <= a + b && c >= std::abs(a - b) && (a + b + c) % 2 == 0;
}

// Delta(abc) of doubled arguments that couple.
double triangle(int a, int b, int c) {
  return std::sqrt(factorial((a + b - c) / 2) * factorial((a - b + c) / 2) * factorial((-a + b + c) / 2) /
                   factorial((a + b + c) / 2 + 1));
}

}  // namespace

double wigner_6j(int a, int b, int c, int d, int e, int f) {
  if (!couples(a, b, c) || !couples(a, e, f) || !couples(d, b, f) || !couples(d, e, c)) return 0.0;
  // The sums of the triads and of the pairs of columns, halved.
  const int abc = (a + b + c) / 2, aef = (a + e + f) / 2, dbf = (d + b + f) / 2, dec = (d + e + c) / 2;
  const int abde = (a + b + d + e) / 2, bcef = (b + c + e + f) / 2, cafd = (c + a + f + d) / 2;
  const int t_min = std::max({abc, aef, dbf, dec});
  const int t_max = std::min({abde, bcef, cafd});
  double sum = 0.0;
  for (int t = t_min; t <= t_max; ++t) {
    const double term = factorial(t + 1) / (factorial(t - abc) * factorial(t - aef) * factorial(t - dbf) *
                                            factorial(t - dec) * factorial(abde - t) * factorial(bcef - t) *
                                            factorial(cafd - t));
    sum += (t % 2 == 0 ? term : -term);
  }
  return triangle(a, b, c) * triangle(a, e, f) * triangle(d, b, f) * triangle(d, e, c) * sum;
}

}  // namespace shf
