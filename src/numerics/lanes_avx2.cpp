// The radial functions at four radii side by side, compiled for 256-bit
// registers.
#include "numerics/radial_terms.hpp"

namespace shf {

[[gnu::flatten]] void radial_group4(int n, int l, double b, const double* ri, unsigned want, RadialValues* out) {
  radial_group<Lanes4, 4>(n, l, b, ri, want, out);
}

}  // namespace shf
