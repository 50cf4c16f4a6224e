#include "basis/makewf.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "numerics/lanes.hpp"
#include "numerics/parallel.hpp"
#include "numerics/radial.hpp"

namespace shf {

void makexx(double rs, double rmax, double rm, int n_inner, int n_outer, double* rr) {
  std::vector<double> inner(static_cast<std::size_t>(n_inner) + 1);
  std::vector<double> outer(static_cast<std::size_t>(n_outer) + 1);

  // Inner piece: rs upwards by repeated addition of the step.
  const double h_in = (rm - rs) / n_inner;
  inner[0] = rs;
  for (int i = 1; i <= n_inner; ++i) inner[i] = inner[i - 1] + h_in;

  // Outer piece: rmax downwards (negative step), stored in reverse; the
  // last value of the sequence (close to rm) is not stored.
  const double h_out = (rm - rmax) / n_outer;
  outer[0] = rmax;
  for (int j = 1; j <= n_outer; ++j) outer[j] = outer[j - 1] + h_out;

  for (int i = 0; i <= n_inner; ++i) rr[i] = inner[i];
  for (int j = 1; j <= n_outer; ++j) rr[n_inner + j] = outer[n_outer - j];
}

namespace {

// Radial functions of one l at the mesh points, not zeroed when sized.
using Values = std::vector<double, DefaultInitAllocator<double>>;

template <class T>
T load(const double* v) {
  T t;
  std::memcpy(&t, v, sizeof t);
  return t;
}

template <class T>
void store(double* to, const T& t) {
  std::memcpy(to, &t, sizeof t);
}

// u, u', u'' of level i of channel c (both isospins) at the point p (T =
// double) or the points p, p+1, ... (T = Lanes) from the radial functions
// R, R', R'' of the channel, (n, point) at n * nr + point - 1:
//   u += R C r;  u' += R' r C + R C;  u'' += R'' C r + R' 2C
template <class T>
void wave_at_points(int ndim, int nr, const Values& R, const Values& Rp, const Values& Rpp, const Array3& coef_p,
                    const Array3& coef_n, const double* rr, int i, int c, int p, Array5& wf_rk) {
  const T r = load<T>(&rr[p - 1]);
  T u_p{}, up_p{}, upp_p{};
  T u_n{}, up_n{}, upp_n{};
  for (int n = 0; n < ndim; ++n) {
    const std::size_t idx = static_cast<std::size_t>(n) * nr + (p - 1);
    const T rn = load<T>(&R[idx]), rpn = load<T>(&Rp[idx]), rppn = load<T>(&Rpp[idx]);
    const double cp = coef_p(n + 1, i, c);
    const double cn = coef_n(n + 1, i, c);
    u_p += rn * cp * r;
    up_p += rpn * r * cp + rn * cp;
    upp_p += rppn * cp * r + rpn * (2.0 * cp);
    u_n += rn * cn * r;
    up_n += rpn * r * cn + rn * cn;
    upp_n += rppn * cn * r + rpn * (2.0 * cn);
  }
  store(&wf_rk(p, 1, i, c, 1), u_p);
  store(&wf_rk(p, 2, i, c, 1), up_p);
  store(&wf_rk(p, 3, i, c, 1), upp_p);
  store(&wf_rk(p, 1, i, c, 2), u_n);
  store(&wf_rk(p, 2, i, c, 2), up_n);
  store(&wf_rk(p, 3, i, c, 2), upp_n);
}

// Points p, p+4, ... of level i of channel c four at a time while four fit
// up to nr; returns the first point left. Compiled for 256-bit registers,
// with everything inlined; called only where the processor has them.
__attribute__((target("avx2"), flatten)) int wave_at_fours(int ndim, int nr, const Values& R, const Values& Rp,
                                                          const Values& Rpp, const Array3& coef_p,
                                                          const Array3& coef_n, const double* rr, int i, int c,
                                                          int p, Array5& wf_rk) {
  for (; p + 3 <= nr; p += 4) wave_at_points<Lanes4>(ndim, nr, R, Rp, Rpp, coef_p, coef_n, rr, i, c, p, wf_rk);
  return p;
}

}  // namespace

void makewf(const ChannelTable& ch, int ndim, double b, const Array3& coef_p, const Array3& coef_n,
            double rs, double rmax, double rm, int n_inner, int n_outer, double* rr, Array5& wf_rk,
            const ThreadPolicy& threads) {
  makexx(rs, rmax, rm, n_inner, n_outer, rr);
  const int nr = n_inner + n_outer + 1;

  // Radial functions of each l at every mesh point, (n, point) at
  // n * nr + point - 1; channels of the same l share them.
  std::vector<int> ls;
  for (int c : ch.firsts_of_l()) ls.push_back(ch.l(c));
  // Written in full by the team below (which then touches the pages first).
  struct PerL {
    Values R, Rp, Rpp;
  };
  std::vector<PerL> per_l(ls.size());
  const std::size_t size = static_cast<std::size_t>(nr) * ndim;
  for (PerL& t : per_l) {
    t.R.resize(size);
    t.Rp.resize(size);
    t.Rpp.resize(size);
  }
  const int functions = static_cast<int>(ls.size()) * ndim;
  // A radial function costs about 5 terms per node of it at each point (four
  // points side by side where the processor has the lanes).
  // Handed out as threads become free, the costliest (highest n) first.
  const int nls = static_cast<int>(ls.size());
  parallel_for_dynamic(functions, threads.team(kWidestTeam, 5.0 * nr * ndim * functions), [&](int u) {
    const int f = (u % nls) * ndim + (ndim - 1 - u / nls);
    const int n = f % ndim;
    PerL& t = per_l[static_cast<std::size_t>(f / ndim)];
    std::vector<RadialValues> values(static_cast<std::size_t>(nr));
    radial_values(n, ls[static_cast<std::size_t>(f / ndim)], b, rr, nr, kWantRnl | kWantDdr | kWantD2dr2,
                  values.data());
    for (int p = 0; p < nr; ++p) {
      const std::size_t idx = static_cast<std::size_t>(n) * nr + p;
      t.R[idx] = values[p].r;
      t.Rp[idx] = values[p].dr;
      t.Rpp[idx] = values[p].d2r;
    }
  });

  // The wave functions of each level of each channel.
  const bool fours = widest_lanes() >= 4;
  const int levels = ch.nlj * ndim;
  // About 3 terms per basis state at each point (four points side by side).
  parallel_for(levels, threads.team(kWidestTeam, 3.0 * nr * ndim * levels), [&](int u) {
    const int c = u / ndim + 1, i = u % ndim + 1;
    const PerL& t = per_l[static_cast<std::size_t>(std::find(ls.begin(), ls.end(), ch.l(c)) - ls.begin())];
    // Points side by side in vector lanes, the last ones one at a time.
    int p = 1;
    if (fours) p = wave_at_fours(ndim, nr, t.R, t.Rp, t.Rpp, coef_p, coef_n, rr, i, c, p, wf_rk);
    for (; p + kLanes - 1 <= nr; p += kLanes)
      wave_at_points<Lanes>(ndim, nr, t.R, t.Rp, t.Rpp, coef_p, coef_n, rr, i, c, p, wf_rk);
    for (; p <= nr; ++p) wave_at_points<double>(ndim, nr, t.R, t.Rp, t.Rpp, coef_p, coef_n, rr, i, c, p, wf_rk);
  });

  // Sign convention: u positive at the last mesh point below 1 fm, each
  // isospin slot on its own.
  int k = 0;
  for (int p = 1; p <= nr; ++p)
    if (rr[p - 1] < 1.0) ++k;
  if (k < 1) return;
  for (int q = 1; q <= 2; ++q)
    for (int c = 1; c <= ch.nlj; ++c)
      for (int i = 1; i <= ndim; ++i) {
        if (!(wf_rk(k, 1, i, c, q) < 0.0)) continue;
        for (int d = 1; d <= 3; ++d)
          for (int p = 1; p <= nr; ++p) wf_rk(p, d, i, c, q) = -wf_rk(p, d, i, c, q);
      }
}

}  // namespace shf
