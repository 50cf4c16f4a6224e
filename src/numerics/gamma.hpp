#pragma once
// Factorials and gamma values.

namespace shf {

double factrial(int n);       // n!; fatal stop for n < 0
double intgamma(int n);       // Gamma(n) = (n-1)!; fatal stop for n <= 0
double halfintgamma(int n);   // Gamma(n + 1/2); fatal stop for n < 0
double flgama(double x);      // ln Gamma(x), Stirling series with upward shift

}  // namespace shf
