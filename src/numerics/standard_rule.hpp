#pragma once
// The 96-point Gauss-Legendre rule on [0, 25] fm that nearly every integral
// of a run uses. gauss_legendre_on is deterministic, so the rule is stored
// with the program and handed out read-only: the same bits as a fresh call.

namespace shf {

struct GaussRule96 {
  static constexpr int npt = 96;
  double x[npt];
  double w[npt];
};

// gauss_legendre_on(x, w, 0.0, 25.0, 1.0, 96).
const GaussRule96& standard_rule();

// The 96-point rule on [0, upper]: the standard one when upper is 25.0,
// otherwise built afresh into `own`.
const GaussRule96& rule_on(double upper, GaussRule96& own);

}  // namespace shf
