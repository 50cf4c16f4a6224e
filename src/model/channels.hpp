#pragma once
// The (l, j) channels: s1/2, p1/2, p3/2, d3/2, d5/2, f5/2, f7/2, g7/2, g9/2,
// h9/2, h11/2, i11/2, i13/2, numbered 1 ... 13 in this order.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace shf {

inline constexpr int kMaxChannels = 13;

struct ChannelTable {
  int nlj = 0;
  std::array<int, kMaxChannels> llist{};  // l of channel k at llist[k-1]
  std::array<int, kMaxChannels> jmult{};  // 2j+1 of channel k at jmult[k-1]

  int l(int k) const { return llist[k - 1]; }
  int jm(int k) const { return jmult[k - 1]; }
  // The first channel with the l of channel k (k itself for a new l).
  int first_of_l(int k) const {
    for (int f = 1; f < k; ++f)
      if (l(f) == l(k)) return f;
    return k;
  }
  // The channels that are the first of their l, in order.
  std::vector<int> firsts_of_l() const {
    std::vector<int> firsts;
    for (int k = 1; k <= nlj; ++k)
      if (first_of_l(k) == k) firsts.push_back(k);
    return firsts;
  }
};

// The first `count` channels (1 <= count <= kMaxChannels).
constexpr ChannelTable channel_table(int count) {
  ChannelTable t;
  t.nlj = count;
  for (int k = 1; k <= count; ++k) {
    const int l = k / 2;                      // 0, 1, 1, 2, 2, 3, 3, ...
    t.llist[k - 1] = l;
    t.jmult[k - 1] = (k % 2 == 1) ? 2 * l + 2 : 2 * l;  // j = l + 1/2 for odd k
  }
  return t;
}

// The seven channels of 72Ge, the result-file columns of the 72Ge program.
constexpr ChannelTable standard_channels() { return channel_table(7); }

// Orbital letter of l (s, p, d, f, g, h, i).
constexpr char orbital_letter(int l) { return "spdfghi"[l]; }

// "s1/2", "p3/2", ... of channel k; with nodes n >= 0, "1s1/2" (n + 1 first).
inline std::string channel_label(const ChannelTable& ch, int k, int nodes = -1) {
  std::string s;
  if (nodes >= 0) s += std::to_string(nodes + 1);
  s += orbital_letter(ch.l(k));
  s += std::to_string(ch.jm(k) - 1) + "/2";
  return s;
}

}  // namespace shf
