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
      R[s * npt + i] = rnl(s, l, b, x[i]);
      dR[s * npt + i] = ddrrnl(s, l, b, x[i]);
      P[s * npt + i] = pr2rnl(s, l, b, x[i]);
    }
  }
}

}  // namespace shf
