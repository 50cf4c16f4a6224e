#pragma once
// Wigner 6j symbols of angular momenta given doubled (2j as integers, so
// that half-integers are exact), by Racah's formula
//   {a b c; d e f} = Delta(abc) Delta(aef) Delta(dbf) Delta(dec)
//       sum_t (-1)^t (t+1)! / [(t-a-b-c)! (t-a-e-f)! (t-d-b-f)! (t-d-e-c)!
//                              (a+b+d+e-t)! (b+c+e+f-t)! (c+a+f+d-t)!],
//   Delta(abc) = sqrt[(a+b-c)! (a-b+c)! (-a+b+c)! / (a+b+c+1)!]
// (A. R. Edmonds, Angular Momentum in Quantum Mechanics, eq. 6.3.7), 0 when a
// triad does not couple. Exact to rounding for the angular momenta of
// single-particle levels (the factorials as doubles stay exact up to 22!;
// beyond, relative rounding of 1e-15).
namespace shf {

double wigner_6j(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f);

}  // namespace shf
