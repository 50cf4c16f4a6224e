#pragma once
// The six densities at every quadrature node, computed in one pass per pair
// of nodes: all the sums (six densities, two nodes) advance together through
// the channels, outer and inner states, each in the order of its own density
// routine, so every value is the one that routine returns.
#include <vector>

#include "basis/basis_nodes.hpp"
#include "basis/densities.hpp"

#include "model/thread_policy.hpp"

namespace shf {

// The densities at every node of the rule, for the current density matrices.
struct NodeDensities {
  std::vector<LocalDensities> at;  // node i at [i]
  // width: the lanes to compute in (2, or 4 where the processor has them;
  // 0 for the widest available). Every width gives the same bits.
  void fill(const ThreadPolicy& threads, const ChannelTable& ch, const BasisNodes& nodes, const Array3& rhomat_p,
            const Array3& rhomat_n, int width = 0);
};

}  // namespace shf
