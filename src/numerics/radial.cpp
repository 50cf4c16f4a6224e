#include "numerics/radial.hpp"

#include "numerics/radial_terms.hpp"

namespace shf {

RadialValues radial_values(int n, int l, double b, double r, unsigned want) {
  RadialValues v;
  if (outside(n, b, r)) return v;
  const Oscillator<double> o(n, l, b, r / b);
  if (want & kWantRnl) v.r = rnl_sum(o);
  if (want & kWantDdr) v.dr = ddrrnl_sum(o);
  if ((want & kWantD2dr2) && (want & kWantPr2)) {
    d2dr2_and_pr2_sums(o, v.d2r, v.pr2);
  } else {
    if (want & kWantD2dr2) v.d2r = d2dr2rnl_sum(o);
    if (want & kWantPr2) v.pr2 = pr2rnl_sum(o);
  }
  return v;
}

void radial_values(int n, int l, double b, const double* r, int count, unsigned want, RadialValues* out) {
  static_assert(kLanes == 2, "the values below fill two lanes");
  int i = 0;
  if (n >= 0 && widest_lanes() >= 4)
    for (; i + 4 <= count; i += 4) radial_group4(n, l, b, r + i, want, out + i);
  for (; i < count; i += kLanes) {
    const int m = count - i < kLanes ? count - i : kLanes;
    if (n < 0 || m < kLanes) {
      for (int k = 0; k < m; ++k) out[i + k] = radial_values(n, l, b, r[i + k], want);
      continue;
    }
    radial_group<Lanes, kLanes>(n, l, b, r + i, want, out + i);
  }
}

}  // namespace shf
