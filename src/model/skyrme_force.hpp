#pragma once
// The built-in Skyrme force parameter sets.
#include <span>
#include <string_view>

namespace shf {

// Parameters of a Skyrme force: density exponent alpha, t0 ... t3 [MeV fm^...],
// x0 ... x3, spin-orbit strength W0 [MeV fm^5].
struct SkyrmeParameters {
  double alpha = 0, t0 = 0, t1 = 0, t2 = 0, t3 = 0;
  double x0 = 0, x1 = 0, x2 = 0, x3 = 0, W0 = 0;
};

struct SkyrmeForce {
  std::string_view name;
  SkyrmeParameters p;
};

// Every force of the table, in table order.
std::span<const SkyrmeForce> skyrme_forces();

// The force of that name (trailing blanks do not matter; case and leading
// blanks do), or nullptr.
const SkyrmeForce* find_skyrme_force(std::string_view name);

}  // namespace shf
