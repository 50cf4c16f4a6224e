#include "basis/node_densities.hpp"

#include "model/constants.hpp"
#include "numerics/parallel.hpp"

namespace shf {

namespace {

// The twelve sums of two nodes at once (six densities, two isospins per
// call with one density matrix each). Each lane of a two-wide vector does,
// term for term, the arithmetic of the single density routines for its node:
//   rho  += g D R_m R_i
//   tau  += g D [R'_m R'_i + l(l+1)/r^2 R_m R_i]
//   J    += (g/r) C D R_m R_i
//   lap  += g D [(4/r) R_m R'_i + 2 R'_m R'_i + 2 R_m R''_i]
//   drho += 2 g D R_m R'_i
//   divJ += (g/r^2) C D [R_m R_i + 2r R_m R'_i]
// with g = (2j+1)/(4 pi), C = (j+1) j - (l+1) l - 3/4, D = D(m+1, i+1, k).
typedef double v2d __attribute__((vector_size(16)));

struct Sums2 {
  v2d rho = {0, 0}, tau = {0, 0}, j = {0, 0}, lap = {0, 0}, ddr = {0, 0}, divj = {0, 0};
};

Sums2 all_sums2(const ChannelTable& ch, const RadialTable& ta, const RadialTable& tb, const Array3& mat) {
  const int ndim = ta.ndim;
  const v2d r = {ta.r, tb.r};
  const std::size_t s1 = static_cast<std::size_t>(mat.extent(0));
  const std::size_t s2 = s1 * static_cast<std::size_t>(mat.extent(1));
  const double pi = kPi;
  Sums2 s;
  // The radial functions of both nodes side by side, and their products
  // with the factors of a channel that do not depend on the level pair
  // (formed once per channel instead of once per pair).
  std::vector<v2d> R(ndim), dR(ndim), d2R(ndim), cent_R(ndim), four_r_R(ndim), two_dR(ndim), two_R(ndim),
      two_r_R(ndim);
  for (int k = 1; k <= ch.nlj; ++k) {
    const double g = static_cast<double>(ch.jm(k)) / (4.0 * pi);
    const double jj = static_cast<double>(ch.jm(k) - 1) / 2.0;
    const int l = ch.l(k);
    const double c = (jj + 1.0) * jj - static_cast<double>((l + 1) * l) - 0.75;
    const v2d cent = static_cast<double>(l * (l + 1)) / (r * r);
    const v2d gj = g / r * c;
    const v2d gd = g / (r * r) * c;
    const v2d four_r = 4.0 / r;
    const v2d two_r = 2.0 * r;
    const double g2 = 2.0 * g;
    const std::size_t base = static_cast<std::size_t>(ndim) * (k - 1);
    for (int n = 0; n < ndim; ++n) {
      R[n] = v2d{ta.R[base + n], tb.R[base + n]};
      dR[n] = v2d{ta.dR[base + n], tb.dR[base + n]};
      d2R[n] = v2d{ta.d2R[base + n], tb.d2R[base + n]};
      cent_R[n] = cent * R[n];
      four_r_R[n] = four_r * R[n];
      two_dR[n] = 2.0 * dR[n];
      two_R[n] = 2.0 * R[n];
      two_r_R[n] = two_r * R[n];
    }
    for (int i = 0; i < ndim; ++i) {
      const double* d = mat.data() + static_cast<std::size_t>(i) * s1 + static_cast<std::size_t>(k - 1) * s2;
      for (int m = 0; m < ndim; ++m) {
        const double dm = d[m];
        s.rho += g * dm * R[m] * R[i];
        s.tau += g * dm * (dR[m] * dR[i] + cent_R[m] * R[i]);
        s.j += gj * dm * R[m] * R[i];
        s.lap += g * dm * (four_r_R[m] * dR[i] + two_dR[m] * dR[i] + two_R[m] * d2R[i]);
        s.ddr += g2 * dm * R[m] * dR[i];
        s.divj += gd * dm * (R[m] * R[i] + two_r_R[m] * dR[i]);
      }
    }
  }
  return s;
}

void set_value(DensityValue& v, double vp, double vn) {
  v.p = vp;
  v.n = vn;
  v.t = vn + vp;
}

// The densities of two nodes, lane 0 into a and lane 1 into b.
void local_densities_pair(const ChannelTable& ch, const BasisPoint& pa, const BasisPoint& pb, const Array3& rhomat_p,
                          const Array3& rhomat_n, LocalDensities& a, LocalDensities& b) {
  const Sums2 p = all_sums2(ch, pa.tab, pb.tab, rhomat_p);
  const Sums2 n = all_sums2(ch, pa.tab, pb.tab, rhomat_n);
  LocalDensities* out[2] = {&a, &b};
  for (int lane = 0; lane < 2; ++lane) {
    LocalDensities& d = *out[lane];
    set_value(d.rho, p.rho[lane], n.rho[lane]);
    set_value(d.tau, p.tau[lane], n.tau[lane]);
    set_value(d.j, p.j[lane], n.j[lane]);
    set_value(d.laprho, p.lap[lane], n.lap[lane]);
    set_value(d.ddrrho, p.ddr[lane], n.ddr[lane]);
    set_value(d.divj, p.divj[lane], n.divj[lane]);
  }
}

}  // namespace

void NodeDensities::fill(const ThreadPolicy& threads, const ChannelTable& ch, const BasisNodes& nodes,
                         const Array3& rhomat_p, const Array3& rhomat_n) {
  at.resize(BasisNodes::npt);
  const int ndim = nodes.points.empty() ? 0 : nodes.points[0].tab.ndim;
  const double work = 12.0 * BasisNodes::npt * ch.nlj * ndim * ndim;
  // Nodes in pairs (the rule has an even number of nodes).
  parallel_for(BasisNodes::npt / 2, threads.team(8, work), [&](int pair) {
    const int i = 2 * pair;
    local_densities_pair(ch, nodes.points[i], nodes.points[i + 1], rhomat_p, rhomat_n, at[i], at[i + 1]);
  });
}

}  // namespace shf
