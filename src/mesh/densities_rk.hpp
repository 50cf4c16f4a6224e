#pragma once
// Local densities from the wave functions tabulated on the mesh: exact values
// at a mesh point (_sub) and three-point Lagrange interpolation at any radius
// (_rk). Each routine returns proton, neutron and total values.
#include <cstddef>
#include <vector>

#include "mesh/mesh_context.hpp"

namespace shf {

// Mesh point k (1 <= k <= nr).
void density_rho_sub(const MeshWaves& w, int k, double& p, double& n, double& t);
void density_tau_sub(const MeshWaves& w, int k, double& p, double& n, double& t);
void density_j_sub(const MeshWaves& w, int k, double& p, double& n, double& t);
void density_ddrrho_sub(const MeshWaves& w, int k, double& p, double& n, double& t);
void density_laprho_sub(const MeshWaves& w, int k, double& p, double& n, double& t);
void density_divj_sub(const MeshWaves& w, int k, double& p, double& n, double& t);

// Any radius 0 <= r <= rr(nr); beyond the last point an Error (OutsideMesh).
void density_rho_rk(const MeshWaves& w, double r, double& p, double& n, double& t);
void density_tau_rk(const MeshWaves& w, double r, double& p, double& n, double& t);
void density_j_rk(const MeshWaves& w, double r, double& p, double& n, double& t);
void density_ddrrho_rk(const MeshWaves& w, double r, double& p, double& n, double& t);
void density_laprho_rk(const MeshWaves& w, double r, double& p, double& n, double& t);
void density_divj_rk(const MeshWaves& w, double r, double& p, double& n, double& t);

// The six densities at one radius, kind 0..5 = rho, tau, j, ddrrho, laprho,
// divj and component 0..2 = proton, neutron, total; each value is the one its
// _rk routine returns (the windows and weights are shared where they agree).
// Beyond the last point an Error with the message of density_rho_rk.
struct MeshDensities {
  double v[6][3];
};
void mesh_densities_at(const MeshWaves& w, double r, MeshDensities& d);

// What that interpolation at a radius needs of the mesh alone: the first
// points of the two windows (rho and J; the other four kinds) and their
// Lagrange weights. mesh_densities_at(w, r, d) is
// mesh_densities_in(w, mesh_window(w, r), d); a radius beyond the last mesh
// point is an Error (OutsideMesh) here.
struct MeshWindow {
  int start[2];
  double L[2][3];
};
MeshWindow mesh_window(const MeshWaves& w, double r);
void mesh_densities_in(const MeshWaves& w, const MeshWindow& window, MeshDensities& d);

// The six mesh-point densities at every mesh point, filled by the _sub routines.
struct MeshDensityTable {
  int nr = 0;
  // value(kind, comp, k): kind 0..5 = rho, tau, j, ddrrho, laprho, divj;
  // comp 0..2 = proton, neutron, total; k = 1 ... nr.
  std::vector<double> v;
  double value(int kind, int comp, int k) const { return v[(static_cast<std::size_t>(k - 1) * 6 + kind) * 3 + comp]; }
};

// A level of zero weight adds w * term = +-0 to every sum, which leaves the
// sum as it is, so the sums leave it out when its terms are sure to be
// finite: all its values at most this in magnitude (on a mesh that starts at
// 1e-30 fm or beyond) bound every term far below the overflow threshold.
inline constexpr double kLevelValueBound = 1e10;
// Whether |v[k]| <= bound for every k < n (false for a NaN).
bool all_within(const double* v, std::size_t n, double bound);
// For every level of wf_rk, in its storage order ((i, channel, isospin),
// i fastest): whether all its values are within kLevelValueBound, as
// all_within finds; 0 or 1.
using LevelBounds = std::vector<unsigned char>;

// Fills the table from the mesh-point routines (w.table is ignored).
// `bounds`, when given, are those of w.wf_rk (found while the wave functions
// were written) and spare a pass over every level of zero weight.
void fill_mesh_density_table(const MeshWaves& w, MeshDensityTable& table, const LevelBounds* bounds = nullptr);

}  // namespace shf
