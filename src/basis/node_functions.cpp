#include "basis/node_functions.hpp"

#include <vector>

#include "numerics/radial.hpp"

namespace shf {

void NodeFunctions::fill(int l, int ndim_, double b, const double* x, int npt_) {
  npt = npt_;
  ndim = ndim_;
  const std::size_t n = static_cast<std::size_t>(npt) * ndim;
  R.resize(n);
  dR.resize(n);
  P.resize(n);
  std::vector<RadialValues> v(static_cast<std::size_t>(npt));
  for (int s = 0; s < ndim; ++s) {
    radial_values(s, l, b, x, npt, kWantRnl | kWantDdr | kWantPr2, v.data());
    for (int i = 0; i < npt; ++i) {
      R[s * npt + i] = v[i].r;
      dR[s * npt + i] = v[i].dr;
      P[s * npt + i] = v[i].pr2;
    }
  }
}

}  // namespace shf
