#include "mesh/shooting_points.hpp"

#include <algorithm>

#include "mesh/radial_equation.hpp"

namespace shf {

namespace {

// Remembers the radii asked for; the fields it hands back only keep the
// integration finite.
struct RadiusRecorder final : FieldSource {
  std::vector<double>* radii;
  void at(int, double r, double& U, double& W, double& f, double& fp) const override {
    radii->push_back(r);
    U = 0.0;
    W = 0.0;
    f = 1.0;
    fp = 0.0;
  }
};

}  // namespace

ShootingPoints shooting_points(const MeshWaves& w, const CoulombSource& c, double rs, double rmax, double rm,
                               int n_inner, int n_outer) {
  ShootingPoints p;
  p.rs = rs;
  p.rmax = rmax;
  p.rm = rm;
  p.n_inner = n_inner;
  p.n_outer = n_outer;
  RadiusRecorder rec;
  rec.radii = &p.r;
  const RkContext ctx{w, c, 1, 1, 0.0, &rec};
  std::vector<double> xx(static_cast<std::size_t>(std::max(n_inner, n_outer)) + 1), y(3 * xx.size());
  const double in[2] = {rs, 1.0}, out[2] = {0.0, -1e-10};
  rkdumb(ctx, rs, rm, n_inner, in, derivs, xx.data(), y.data());
  rkdumb(ctx, rmax, rm, n_outer, out, derivs, xx.data(), y.data());

  p.sorted.resize(p.r.size());
  for (std::size_t k = 0; k < p.sorted.size(); ++k) p.sorted[k] = k;
  std::stable_sort(p.sorted.begin(), p.sorted.end(), [&](std::size_t a, std::size_t b) { return p.r[a] < p.r[b]; });

  // A radius met just before shares its window (and its fields).
  p.window.resize(p.r.size());
  for (std::size_t k = 0; k < p.r.size(); ++k)
    p.window[k] = (k > 0 && p.r[k] == p.r[k - 1]) ? p.window[k - 1] : mesh_window(w, p.r[k]);
  return p;
}

}  // namespace shf
