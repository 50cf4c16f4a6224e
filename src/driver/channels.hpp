#pragma once
// The (l, j) channel table: s1/2, p1/2, p3/2, d3/2, d5/2, f5/2, f7/2.
#include <vector>

namespace shf {

struct ChannelTable {
  int nlj = 0;
  std::vector<int> llist;  // l of channel k at llist[k-1]
  std::vector<int> jmult;  // 2j+1 of channel k at jmult[k-1]

  int l(int k) const { return llist[k - 1]; }
  int jm(int k) const { return jmult[k - 1]; }
};

// The seven channels of the program, in the order of the result-file columns.
inline ChannelTable standard_channels() {
  return ChannelTable{7, {0, 1, 1, 2, 2, 3, 3}, {2, 2, 4, 4, 6, 6, 8}};
}

}  // namespace shf
