#pragma once
// The radii the two Runge-Kutta integrations of every shooting search visit
// (outward from r_s and inward from r_max to r_m, four field evaluations per
// step, then the end point), in the order they are visited. They depend
// only on the integration geometry, so they, their order by radius and the
// interpolation windows of the mesh-point densities at them are found once
// for a coordinate-space stage and serve every update and both isospins.
#include <cstddef>
#include <vector>

#include "mesh/densities_rk.hpp"
#include "mesh/mesh_context.hpp"

namespace shf {

struct ShootingPoints {
  double rs = 0.0, rmax = 0.0, rm = 0.0;
  int n_inner = 0, n_outer = 0;
  std::vector<double> r;               // in the order the integrations ask
  std::vector<std::size_t> sorted;     // indices of r sorted by radius (stable)
  std::vector<MeshWindow> window;      // the densities' window at each radius
};

// Records the radii by running the two integrations once (w and c only
// complete the context; the fields handed out there play no part in which
// radii are visited), then sorts them and finds the windows on the mesh of w.
ShootingPoints shooting_points(const MeshWaves& w, const CoulombSource& c, double rs, double rmax, double rm,
                               int n_inner, int n_outer);

}  // namespace shf
