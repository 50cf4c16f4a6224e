#pragma once
// Oscillator functions of one l at the quadrature nodes, evaluated once and
// read by every matrix element (the functions are pure, so the values are
// the same bits as fresh evaluations).
#include <vector>

namespace shf {

struct NodeFunctions {
  int npt = 0, ndim = 0;
  std::vector<double> R, dR, P;  // rnl, ddrrnl, pr2rnl at (n, i): [n * npt + i]

  void fill(int l, int ndim_, double b, const double* x, int npt_);
  double r(int n, int i) const { return R[n * npt + i]; }
  double dr(int n, int i) const { return dR[n * npt + i]; }
  double p(int n, int i) const { return P[n * npt + i]; }
};

}  // namespace shf
