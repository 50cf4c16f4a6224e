#include "basis/basis_nodes.hpp"

#include "numerics/standard_rule.hpp"

namespace shf {

void BasisNodes::build(const ChannelTable& ch, int ndim, double b) {
  const GaussRule96& rule = standard_rule();
  for (int i = 0; i < npt; ++i) {
    x[i] = rule.x[i];
    w[i] = rule.w[i];
  }
  points.assign(npt, BasisPoint{});
  for (int i = 0; i < npt; ++i) points[i].fill(ch, ndim, b, x[i]);
  channels.assign(ch.nlj, NodeFunctions{});
  for (int k = 1; k <= ch.nlj; ++k) channels[k - 1].fill(ch.l(k), ndim, b, x, npt);
}

}  // namespace shf
