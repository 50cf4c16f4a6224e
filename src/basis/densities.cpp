#include "basis/densities.hpp"

#include "model/constants.hpp"
#include "numerics/parallel.hpp"
#include "numerics/radial.hpp"

namespace shf {

void RadialTable::shape(const ChannelTable& ch, int ndim_, double r_, int order_) {
  ndim = ndim_ > 0 ? ndim_ : 0;
  nlj = ch.nlj > 0 ? ch.nlj : 0;
  r = r_;
  order = order_;
  const std::size_t size = static_cast<std::size_t>(ndim) * static_cast<std::size_t>(nlj);
  R.assign(size, 0.0);
  dR.assign(order >= 1 ? size : 0, 0.0);
  d2R.assign(order >= 2 ? size : 0, 0.0);
}

void RadialTable::fill(const ChannelTable& ch, int ndim_, double b, double r_, int order_) {
  shape(ch, ndim_, r_, order_);
  const unsigned want = kWantRnl | (order >= 1 ? kWantDdr : 0u) | (order >= 2 ? kWantD2dr2 : 0u);
  for (int k = 1; k <= nlj; ++k) {
    const int l = ch.l(k);
    const std::size_t base = static_cast<std::size_t>(ndim) * (k - 1);
    // Channels of the same l (j = l -+ 1/2, next to each other) share them.
    if (k > 1 && ch.l(k - 1) == l) {
      const std::size_t prev = base - static_cast<std::size_t>(ndim);
      for (int n = 0; n < ndim; ++n) {
        R[base + n] = R[prev + n];
        if (order >= 1) dR[base + n] = dR[prev + n];
        if (order >= 2) d2R[base + n] = d2R[prev + n];
      }
      continue;
    }
    for (int n = 0; n < ndim; ++n) {
      const RadialValues v = shf::radial_values(n, l, b, r, want);
      R[base + n] = v.r;
      if (order >= 1) dR[base + n] = v.dr;
      if (order >= 2) d2R[base + n] = v.d2r;
    }
  }
}

void BasisPoint::fill(const ChannelTable& ch, int ndim, double b, double r_) {
  r = r_;
  rs = (r == 0.0) ? kDensitySmallRadius : r;
  tab.fill(ch, ndim, b, rs, 2);
  if (r == 0.0) {
    tab0.fill(ch, ndim, b, r, 0);
  } else {
    tab0 = RadialTable{};
  }
}

std::vector<BasisPoint> basis_points(const ChannelTable& ch, int ndim, double b, const double* r, int count,
                                     const ThreadPolicy& threads) {
  std::vector<BasisPoint> points(static_cast<std::size_t>(count > 0 ? count : 0));
  if (points.empty()) return points;
  ndim = ndim > 0 ? ndim : 0;
  const int nlj = ch.nlj > 0 ? ch.nlj : 0;
  std::vector<double> rs(points.size());
  bool origin = false;  // a radius of exactly 0 (its R at 0 as well)
  for (std::size_t i = 0; i < points.size(); ++i) {
    BasisPoint& pt = points[i];
    pt.r = r[i];
    pt.rs = rs[i] = (pt.r == 0.0) ? kDensitySmallRadius : pt.r;
    pt.tab.shape(ch, ndim, pt.rs, 2);
    if (pt.r == 0.0) {
      origin = true;
      pt.tab0.shape(ch, ndim, pt.r, 0);
    }
  }
  // Every (n, l) once, the costliest (highest n) first, handed out as
  // threads become free; each writes the entries of its own (n, l) only.
  struct Function {
    int n, l;
  };
  std::vector<Function> functions;
  for (int n = ndim - 1; n >= 0; --n)
    for (int k : ch.firsts_of_l()) functions.push_back(Function{n, ch.l(k)});
  const double work = 10.0 * static_cast<double>(ndim) * static_cast<double>(points.size()) * functions.size();
  parallel_for_dynamic(static_cast<int>(functions.size()), threads.team(kWidestTeam, work), [&](int f) {
    const int n = functions[static_cast<std::size_t>(f)].n, l = functions[static_cast<std::size_t>(f)].l;
    std::vector<RadialValues> v(points.size());
    radial_values(n, l, b, rs.data(), count, kWantRnl | kWantDdr | kWantD2dr2, v.data());
    RadialValues at_origin;
    if (origin) at_origin = radial_values(n, l, b, 0.0, kWantRnl);
    for (int k = 1; k <= nlj; ++k) {
      if (ch.l(k) != l) continue;
      const std::size_t at = static_cast<std::size_t>(ndim) * (k - 1) + n;
      for (std::size_t i = 0; i < points.size(); ++i) {
        RadialTable& t = points[i].tab;
        t.R[at] = v[i].r;
        t.dR[at] = v[i].dr;
        t.d2R[at] = v[i].d2r;
        if (points[i].r == 0.0) points[i].tab0.R[at] = at_origin.r;
      }
    }
  });
  return points;
}

namespace {

// D(m+1, i+1, k) of a (ndim, ndim, nlj) matrix, column k.
struct MatrixView {
  const double* base;
  std::size_t s1, s2;
  explicit MatrixView(const Array3& a)
      : base(a.data()),
        s1(static_cast<std::size_t>(a.extent(0))),
        s2(static_cast<std::size_t>(a.extent(0)) * static_cast<std::size_t>(a.extent(1))) {}
  const double* column(int i, int k) const {
    return base + static_cast<std::size_t>(i) * s1 + static_cast<std::size_t>(k - 1) * s2;
  }
};

// g_k = (2j+1)/(4 pi)
inline double degeneracy_factor(const ChannelTable& ch, int k) {
  return static_cast<double>(ch.jm(k)) / (4.0 * kPi);
}

// C_k = j(j+1) - l(l+1) - 3/4, with j = (jmult-1)/2
inline double spin_orbit_factor(const ChannelTable& ch, int k) {
  const double j = static_cast<double>(ch.jm(k) - 1) / 2.0;
  const int l = ch.l(k);
  return (j + 1.0) * j - static_cast<double>((l + 1) * l) - 0.75;
}

// Each sum below runs over the channels k, the outer index i and the inner
// index m, in this order, and is accumulated term by term; D = D(m+1, i+1, k).

// rho = sum g_k D R_m R_i
double sum_rho(const ChannelTable& ch, const RadialTable& t, const Array3& mat) {
  const MatrixView D(mat);
  const int ndim = t.ndim;
  double s = 0.0;
  for (int k = 1; k <= ch.nlj; ++k) {
    const double g = degeneracy_factor(ch, k);
    const double* R = t.rnl(k);
    for (int i = 0; i < ndim; ++i) {
      const double* d = D.column(i, k);
      for (int m = 0; m < ndim; ++m) s += g * d[m] * R[m] * R[i];
    }
  }
  return s;
}

// tau = sum g_k D [R'_m R'_i + l(l+1)/r^2 R_m R_i]
double sum_tau(const ChannelTable& ch, const RadialTable& t, const Array3& mat) {
  const MatrixView D(mat);
  const int ndim = t.ndim;
  const double r = t.r;
  double s = 0.0;
  for (int k = 1; k <= ch.nlj; ++k) {
    const double g = degeneracy_factor(ch, k);
    const int l = ch.l(k);
    const int ll1 = l * (l + 1);
    const double* R = t.rnl(k);
    const double* dR = t.ddrrnl(k);
    for (int i = 0; i < ndim; ++i) {
      const double* d = D.column(i, k);
      for (int m = 0; m < ndim; ++m)
        s += g * d[m] * (dR[m] * dR[i] + static_cast<double>(ll1) / (r * r) * R[m] * R[i]);
    }
  }
  return s;
}

// J = sum (g_k / r) C_k D R_m R_i
double sum_j(const ChannelTable& ch, const RadialTable& t, const Array3& mat) {
  const MatrixView D(mat);
  const int ndim = t.ndim;
  const double r = t.r;
  double s = 0.0;
  for (int k = 1; k <= ch.nlj; ++k) {
    const double g = degeneracy_factor(ch, k);
    const double c = spin_orbit_factor(ch, k);
    const double* R = t.rnl(k);
    for (int i = 0; i < ndim; ++i) {
      const double* d = D.column(i, k);
      for (int m = 0; m < ndim; ++m) s += g / r * c * d[m] * R[m] * R[i];
    }
  }
  return s;
}

// lap rho = sum g_k D [(4/r) R_m R'_i + 2 R'_m R'_i + 2 R_m R''_i]
double sum_laprho(const ChannelTable& ch, const RadialTable& t, const Array3& mat) {
  const MatrixView D(mat);
  const int ndim = t.ndim;
  const double r = t.r;
  double s = 0.0;
  for (int k = 1; k <= ch.nlj; ++k) {
    const double g = degeneracy_factor(ch, k);
    const double* R = t.rnl(k);
    const double* dR = t.ddrrnl(k);
    const double* d2R = t.d2dr2rnl(k);
    for (int i = 0; i < ndim; ++i) {
      const double* d = D.column(i, k);
      for (int m = 0; m < ndim; ++m)
        s += g * d[m] * (4.0 / r * R[m] * dR[i] + 2.0 * dR[m] * dR[i] + 2.0 * R[m] * d2R[i]);
    }
  }
  return s;
}

// d rho/dr = sum 2 g_k D R_m R'_i
double sum_ddrrho(const ChannelTable& ch, const RadialTable& t, const Array3& mat) {
  const MatrixView D(mat);
  const int ndim = t.ndim;
  double s = 0.0;
  for (int k = 1; k <= ch.nlj; ++k) {
    const double g = degeneracy_factor(ch, k);
    const double* R = t.rnl(k);
    const double* dR = t.ddrrnl(k);
    for (int i = 0; i < ndim; ++i) {
      const double* d = D.column(i, k);
      for (int m = 0; m < ndim; ++m) s += 2.0 * g * d[m] * R[m] * dR[i];
    }
  }
  return s;
}

// div J = sum (g_k / r^2) C_k D [R_m R_i + 2r R_m R'_i]
double sum_divj(const ChannelTable& ch, const RadialTable& t, const Array3& mat) {
  const MatrixView D(mat);
  const int ndim = t.ndim;
  const double r = t.r;
  double s = 0.0;
  for (int k = 1; k <= ch.nlj; ++k) {
    const double g = degeneracy_factor(ch, k);
    const double c = spin_orbit_factor(ch, k);
    const double* R = t.rnl(k);
    const double* dR = t.ddrrnl(k);
    for (int i = 0; i < ndim; ++i) {
      const double* d = D.column(i, k);
      for (int m = 0; m < ndim; ++m)
        s += g / (r * r) * c * d[m] * (R[m] * R[i] + 2.0 * r * R[m] * dR[i]);
    }
  }
  return s;
}

using SumFn = double (*)(const ChannelTable&, const RadialTable&, const Array3&);

inline void both(SumFn f, const ChannelTable& ch, const RadialTable& t, const Array3& rhomat_p,
                 const Array3& rhomat_n, double& out_p, double& out_n, double& out) {
  out_p = f(ch, t, rhomat_p);
  out_n = f(ch, t, rhomat_n);
  out = out_n + out_p;
}

// The radius of the radial functions and 1/r factors (r = 0 is shifted).
inline double shifted(double r) { return r == 0.0 ? kDensitySmallRadius : r; }

}  // namespace

// ---- evaluation at r ----

void density_rho(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, double r, double& out_p, double& out_n, double& out) {
  RadialTable t;
  t.fill(ch, ndim, b, r, 0);
  both(sum_rho, ch, t, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_tau(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, double r, double& out_p, double& out_n, double& out) {
  RadialTable t;
  t.fill(ch, ndim, b, shifted(r), 1);
  both(sum_tau, ch, t, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_j(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
               const Array3& rhomat_n, double r, double& out_p, double& out_n, double& out) {
  RadialTable t;
  t.fill(ch, ndim, b, shifted(r), 0);
  both(sum_j, ch, t, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_laprho(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                    const Array3& rhomat_n, double r, double& out_p, double& out_n, double& out) {
  RadialTable t;
  t.fill(ch, ndim, b, shifted(r), 2);
  both(sum_laprho, ch, t, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_ddrrho(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                    const Array3& rhomat_n, double r, double& out_p, double& out_n, double& out) {
  RadialTable t;
  t.fill(ch, ndim, b, shifted(r), 1);
  both(sum_ddrrho, ch, t, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_divj(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                  const Array3& rhomat_n, double r, double& out_p, double& out_n, double& out) {
  RadialTable t;
  t.fill(ch, ndim, b, shifted(r), 1);
  both(sum_divj, ch, t, rhomat_p, rhomat_n, out_p, out_n, out);
}

// ---- evaluation from a BasisPoint ----

void density_rho(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, double& out_p, double& out_n, double& out) {
  both(sum_rho, ch, pt.rho_table(), rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_tau(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, double& out_p, double& out_n, double& out) {
  both(sum_tau, ch, pt.tab, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_j(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
               const Array3& rhomat_n, double& out_p, double& out_n, double& out) {
  both(sum_j, ch, pt.tab, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_laprho(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                    const Array3& rhomat_n, double& out_p, double& out_n, double& out) {
  both(sum_laprho, ch, pt.tab, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_ddrrho(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                    const Array3& rhomat_n, double& out_p, double& out_n, double& out) {
  both(sum_ddrrho, ch, pt.tab, rhomat_p, rhomat_n, out_p, out_n, out);
}

void density_divj(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                  const Array3& rhomat_n, double& out_p, double& out_n, double& out) {
  both(sum_divj, ch, pt.tab, rhomat_p, rhomat_n, out_p, out_n, out);
}

void local_densities(const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                     const Array3& rhomat_n, LocalDensities& d) {
  density_rho(ch, pt, rhomat_p, rhomat_n, d.rho.p, d.rho.n, d.rho.t);
  density_tau(ch, pt, rhomat_p, rhomat_n, d.tau.p, d.tau.n, d.tau.t);
  density_j(ch, pt, rhomat_p, rhomat_n, d.j.p, d.j.n, d.j.t);
  density_laprho(ch, pt, rhomat_p, rhomat_n, d.laprho.p, d.laprho.n, d.laprho.t);
  density_ddrrho(ch, pt, rhomat_p, rhomat_n, d.ddrrho.p, d.ddrrho.n, d.ddrrho.t);
  density_divj(ch, pt, rhomat_p, rhomat_n, d.divj.p, d.divj.n, d.divj.t);
}

}  // namespace shf
