#include "numerics/standard_rule.hpp"

#include "numerics/gauss.hpp"

namespace shf {

const GaussRule96& standard_rule() {
  static const GaussRule96 rule = [] {
    GaussRule96 r;
    gausabnew(r.x, r.w, 0.0, 25.0, 1.0, GaussRule96::npt);
    return r;
  }();
  return rule;
}

const GaussRule96& rule_on(double upper, GaussRule96& own) {
  if (upper == 25.0) return standard_rule();
  gausabnew(own.x, own.w, 0.0, upper, 1.0, GaussRule96::npt);
  return own;
}

}  // namespace shf
