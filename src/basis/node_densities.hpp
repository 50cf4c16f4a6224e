#pragma once
// The six densities at every quadrature node, computed in one pass per node:
// all twelve sums (six densities, two isospins) advance together through the
// channels, outer and inner states, each in the order of its own density
// routine, so every value is the one that routine returns.
#include <vector>

#include "basis/basis_nodes.hpp"
#include "basis/densities.hpp"

namespace shf {

// All six densities at one point (not at r = 0), equal to local_densities.
void local_densities_fused(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                           const Array3& rhomat_n, LocalDensities& d);

// The densities at every node of the rule, for the current density matrices.
struct NodeDensities {
  std::vector<LocalDensities> at;  // node i at [i]
  void fill(const ChannelTable& ch, const BasisNodes& nodes, const Array3& rhomat_p, const Array3& rhomat_n);
};

}  // namespace shf
