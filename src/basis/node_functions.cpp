#include "basis/node_functions.hpp"

#include "numerics/radial.hpp"

namespace shf {

void NodeFunctions::fill(int l, int ndim_, double b, const double* x, int npt_) {
  npt = npt_;
  ndim = ndim_;
  const std::size_t n = static_cast<std::size_t>(npt) * ndim;
  R.resize(n);
  dR.resize(n);
  P.resize(n);
  for (int s = 0; s < ndim; ++s) {
    for (int i = 0; i < npt; ++i) {
      const RadialValues v = radial_values(s, l, b, x[i], kWantRnl | kWantDdr | kWantPr2);
      R[s * npt + i] = v.r;
      dR[s * npt + i] = v.dr;
      P[s * npt + i] = v.pr2;
    }
  }
}

}  // namespace shf
