#pragma once
// Gauss quadrature rules. Arrays are plain pointers to npt values; nodes are
// stored from index 0 (the first node) on.

#include "support/errors.hpp"

namespace shf {

// The monic orthogonal polynomials of a Gauss-Jacobi rule:
// p_0 = 1, p_1 = x + (alf - bta)/(alf + bta + 2),
// p_j = (x - B(j)) p_{j-1} - C(j) p_{j-2}  (entries B[j-1], C[j-1]).
struct JacobiRecurrence {
  double alf, bta;
  const double* B;
  const double* C;
};
// The sums a rule is checked with: of its nodes and of its weights, and
// their exact values.
struct JacobiSums {
  double nodes = 0.0, weights = 0.0, exact_nodes = 0.0, exact_weights = 0.0;
};

// The nn-point rule on (-1, 1) into x (nodes, largest first) and a
// (weights): the roots by Newton's method (at most 10 corrections, ending
// once a correction is at most eps) from the usual asymptotic starting
// values, the weights CC / (p'_nn p_{nn-1}).
JacobiSums gauss_jacobi(int nn, const JacobiRecurrence& rec, double eps, double* x, double* a,
                        Warnings* warnings = nullptr);

// npt-point Gauss-Legendre rule (1 <= npt <= 100; alf = bta = 0, so no
// warning can arise); mode 0: the positive half,
// mode 1: mapped onto (0, inf), other modes: onto (-inf, inf).
void gauss_legendre(int npt, double s, int mode, double* x, double* w);

// npt-point rule on [lower, upper] (infinite limits beyond +-5e19).
void gauss_legendre_on(double* x, double* w, double lower, double upper, double s, int npt);

// sum of f[i]*w[i], i = 0 ... n-1, in order; 0 for n <= 0.
double quadrature_sum(const double* f, const double* w, int n);

}  // namespace shf
