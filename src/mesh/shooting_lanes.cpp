#include "mesh/shooting_lanes.hpp"

#include <cmath>
#include <exception>

#include "numerics/lanes.hpp"

namespace shf {

namespace {

// Every lane of a Width-wide vector set to v.
template <class V, int Width>
V splat(double v) {
  V x;
  for (int k = 0; k < Width; ++k) x[k] = v;
  return x;
}

// A lane's level and where its search stands.
struct Lane {
  int level = -1;      // index in the levels, -1: the lane is free
  int passes = 0;      // Newton steps taken
  bool last = false;   // converged: the next integration gives the wave function
  double e = 0.0;      // energy of the next integration
};

// What a level's search leaves to report.
struct Report {
  Warnings warnings;
  std::exception_ptr error;
};

// The searches with Width levels in the lanes of V.
template <class V, int Width>
bool newton_lanes_of(const RkLevel& lv, const FieldTable& table, const std::vector<LevelTarget>& levels, double rs,
                     double rmax, double rm, int n_inner, int n_outer, double tol, double* xx) {
  if (levels.empty()) return true;
  if (lv.ii != 1 && lv.ii != 2) return false;  // newton() reports it
  const int ni = n_inner + 1;  // points of the inner piece
  const int no = n_outer + 1;  // points of the outer piece
  const int n = n_inner + n_outer + 1;
  ShootingWork own;
  ShootingWork& work = lv.work != nullptr ? *lv.work : own;
  std::vector<double> x_in(ni), x_out(no);
  LaneVector<V> y_in(static_cast<std::size_t>(ni) * 3), y_out(static_cast<std::size_t>(no) * 3), u(n);
  const int npt = lv.c.npt > 0 ? lv.c.npt : 0;
  const double* wg = lv.c.wg;

  std::vector<Report> reports(levels.size());
  Lane lanes[Width];
  std::size_t next = 0;   // the next level to enter a free lane
  bool failed = false;    // a search failed: no further level enters
  double f_match = 0.0;   // hbar^2/2m* at the matching point
  bool first = true;

  const auto fill_lanes = [&] {
    for (Lane& l : lanes)
      if (l.level < 0 && !failed && next < levels.size()) {
        l = Lane{static_cast<int>(next), 0, false, levels[next].e0};
        ++next;
      }
  };
  const auto busy = [&] {
    for (const Lane& l : lanes)
      if (l.level >= 0) return true;
    return false;
  };

  fill_lanes();
  while (busy()) {
    // fofe() at each lane's energy.
    // A free lane repeats the first level's channel at -1 MeV, unread.
    V e;
    int ich[Width];
    for (int k = 0; k < Width; ++k) {
      const bool used = lanes[k].level >= 0;
      e[k] = used ? lanes[k].e : -1.0;
      ich[k] = levels[used ? static_cast<std::size_t>(lanes[k].level) : 0].ich;
    }
    Warnings integration;
    const V start_in[2] = {splat<V, Width>(rs), splat<V, Width>(1.0)};
    const V start_out[2] = {splat<V, Width>(0.0), splat<V, Width>(-1.0e-10)};
    if (!table.integrate_lanes<V, Width>(lv.ii, ich, e, rs, rm, n_inner, start_in, x_in.data(), y_in.data(),
                                     &integration) ||
        !table.integrate_lanes<V, Width>(lv.ii, ich, e, rmax, rm, n_outer, start_out, x_out.data(), y_out.data(),
                                     &integration))
      return false;

    if (first) {
      for (int k = 0; k < ni; ++k) xx[k] = x_in[k];
      for (int k = 1; k <= n_outer; ++k) xx[n_inner + k] = x_out[n_outer - k];
      find_windows(work, npt, lv.c.xg, n, xx);
      double U, W, fp;
      table.at(lv.ii, xx[n_inner], U, W, f_match, fp);
      first = false;
    }

    // Matching function from the unscaled pieces.
    const V F = y_out[(no - 1) + no] / y_out[no - 1] - y_in[(ni - 1) + ni] / y_in[ni - 1];
    // u of the joined pieces, the outer one scaled to be continuous at r_m.
    for (int k = 0; k < ni; ++k) u[k] = y_in[k];
    for (int k = 1; k <= n_outer; ++k) u[n_inner + k] = y_out[n_outer - k] * y_in[ni - 1] / y_out[no - 1];
    // N = sum_i wg(i) u(xg(i))^2 with u interpolated at the nodes.
    V norm = splat<V, Width>(0.0);
    for (int i = 0; i < npt; ++i) {
      const int i1 = work.window_start[i];
      const double* L = &work.window_weights[3 * static_cast<std::size_t>(i)];
      const V ui = L[0] * u[i1 - 1] + L[1] * u[i1] + L[2] * u[i1 + 1];
      norm = norm + (ui * ui) * wg[i];
    }

    for (int k = 0; k < Width; ++k) {
      Lane& l = lanes[k];
      if (l.level < 0) continue;
      const LevelTarget& target = levels[static_cast<std::size_t>(l.level)];
      Report& report = reports[static_cast<std::size_t>(l.level)];
      report.warnings.insert(report.warnings.end(), integration.begin(), integration.end());
      const double s = std::sqrt(norm[k]);
      if (l.last) {
        // The wave function at the final energy: the joined pieces, scaled.
        for (int c = 0; c < 3; ++c) {
          const V* yi = y_in.data() + static_cast<std::size_t>(c) * ni;
          const V* yo = y_out.data() + static_cast<std::size_t>(c) * no;
          double* yc = target.y + static_cast<std::size_t>(c) * n;
          for (int j = 0; j < ni; ++j) yc[j] = yi[j][k];
          for (int j = 1; j <= n_outer; ++j) yc[n_inner + j] = yo[n_outer - j][k] * yi[ni - 1][k] / yo[no - 1][k];
          for (int j = 0; j < n; ++j) yc[j] = yc[j] / s;
        }
        *target.e_out = l.e;
        l.level = -1;
        continue;
      }
      // dF/dE = 1 / f / u(r_m)^2 with u normalised.
      const double um = y_in[ni - 1][k] / s;
      const double dFdE = 1.0 / f_match / (um * um);
      const double Fk = F[k];
      ++l.passes;
      if (!std::isfinite(Fk) || std::fabs(Fk) > 100.0) {
        report.error = std::make_exception_ptr(integration_failure(target.ich, l.e, Fk));
      } else {
        l.e = l.e - Fk / dFdE;
        if (std::fabs(Fk) <= tol) {
          l.last = true;
          continue;
        }
        if (l.passes < kNewtonPasses) continue;
        report.error = std::make_exception_ptr(no_convergence());
      }
      failed = true;
      l.level = -1;
    }
    fill_lanes();
  }

  // Reported in level order, up to the first failure.
  for (Report& report : reports) {
    if (lv.warnings != nullptr) lv.warnings->insert(lv.warnings->end(), report.warnings.begin(), report.warnings.end());
    if (report.error) std::rethrow_exception(report.error);
  }
  return true;
}

// Four levels at a time: compiled for 256-bit registers with everything
// inlined; called only where the processor has them.
__attribute__((target("avx2"), flatten)) bool newton_in_fours(const RkLevel& lv, const FieldTable& table,
                                                             const std::vector<LevelTarget>& levels, double rs,
                                                             double rmax, double rm, int n_inner, int n_outer,
                                                             double tol, double* xx) {
  return newton_lanes_of<Lanes4, 4>(lv, table, levels, rs, rmax, rm, n_inner, n_outer, tol, xx);
}

// Eight levels at a time, for 512-bit registers in the same way.
__attribute__((target("avx512f"), flatten)) bool newton_in_eights(const RkLevel& lv, const FieldTable& table,
                                                                 const std::vector<LevelTarget>& levels,
                                                                 double rs, double rmax, double rm, int n_inner,
                                                                 int n_outer, double tol, double* xx) {
  return newton_lanes_of<Lanes8, 8>(lv, table, levels, rs, rmax, rm, n_inner, n_outer, tol, xx);
}

}  // namespace

bool newton_in_lanes(const RkLevel& lv, const FieldTable& table, const std::vector<LevelTarget>& levels, double rs,
                     double rmax, double rm, int n_inner, int n_outer, double tol, double* xx, int width) {
  if (width == 0) width = widest_lanes();
  if (width >= 8 && levels.size() > 4)
    return newton_in_eights(lv, table, levels, rs, rmax, rm, n_inner, n_outer, tol, xx);
  if (width >= 4 && levels.size() > 2)
    return newton_in_fours(lv, table, levels, rs, rmax, rm, n_inner, n_outer, tol, xx);
  return newton_lanes_of<Lanes, kLanes>(lv, table, levels, rs, rmax, rm, n_inner, n_outer, tol, xx);
}

}  // namespace shf
