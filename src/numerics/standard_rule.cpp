#include "numerics/standard_rule.hpp"

#include <bit>
#include <cstdint>

#include "numerics/gauss.hpp"

namespace shf {

namespace {

// The rule as gauss_legendre_on builds it, stored as bit patterns (a test
// rebuilds it and compares every bit).
constexpr std::uint64_t kRuleBits[2 * GaussRule96::npt] = {
#include "numerics/standard_rule_bits.inc"
};

constexpr GaussRule96 kStandardRule = [] {
  GaussRule96 r{};
  for (int i = 0; i < GaussRule96::npt; ++i) {
    r.x[i] = std::bit_cast<double>(kRuleBits[i]);
    r.w[i] = std::bit_cast<double>(kRuleBits[GaussRule96::npt + i]);
  }
  return r;
}();

}  // namespace

const GaussRule96& standard_rule() { return kStandardRule; }

const GaussRule96& rule_on(double upper, GaussRule96& own) {
  if (upper == 25.0) return standard_rule();
  gauss_legendre_on(own.x, own.w, 0.0, upper, 1.0, GaussRule96::npt);
  return own;
}

}  // namespace shf
