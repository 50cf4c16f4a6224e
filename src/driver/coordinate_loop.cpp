// Coordinate-space stage: m iterations of Runge-Kutta shooting on the mesh.
#include <algorithm>

#include "basis/makewf.hpp"
#include "driver/run_log.hpp"
#include "driver/stages.hpp"
#include "driver/stop.hpp"
#include "mesh/densities_rk.hpp"
#include "mesh/energies_rk.hpp"
#include "mesh/updatewf.hpp"

namespace shf {

namespace {
constexpr double kInner = 1.0e-30;  // first mesh point [fm]
constexpr double kUpper = 25.0;     // last mesh point [fm]
constexpr double kMatch = 5.0;      // matching radius [fm]
constexpr int kStepsIn = 100;
constexpr int kStepsOut = 100;
constexpr double kResidual = 1.0e-8;
constexpr double kMixing = 0.2;
}  // namespace

double coordinate_stage(const Model& model, const RunSettings& rs, RunArrays& a, OutputFile& log, double& ehf, double& er) {
  const ChannelTable ch = standard_channels();
  const int ndim = rs.ndim;
  makewf(ch, ndim, rs.b, a.coef_p, a.coef_n, kInner, kUpper, kMatch, kStepsIn, kStepsOut, a.rr.data(), a.wf_rk);
  for (int k = 1; k <= ch.nlj; ++k) {
    for (int i = 1; i <= ndim; ++i) {
      a.esp_rk(i, k, 1) = a.esp_p(i, k);
      a.esp_rk(i, k, 2) = a.esp_n(i, k);
    }
  }
  // The energies read the mesh-point densities of the updated wave functions
  // from a table (the same values the mesh-point routines return).
  // The table serves the next update as well, which starts from the same
  // wave functions.
  MeshDensityTable densities;
  MeshWaves w{ch, ndim, a.occ_p, a.occ_n, kMeshPoints, a.rr.data(), a.wf_rk, &densities, &model};
  fill_mesh_density_table(w, densities);
  for (int iter = 1; iter <= rs.m; ++iter) {
    updatewf(model, ch, ndim, a.occ_p, a.occ_n, kInner, kUpper, kMatch, kStepsIn, kStepsOut, kResidual, a.rr.data(),
             kMixing, a.esp_rk, a.wf_rk, true, &densities);
    fill_mesh_density_table(w, densities);
    hfenergy_rk(w, a.esp_rk, ehf);
    rearrange_rk(w, er);
    write_log(log, iter, ehf, er);
  }
  if (a.rr(kMeshPoints) < kUpper) print_message("Upper-end of integration is adjusted main.");
  return std::min(kUpper, a.rr(kMeshPoints));
}

}  // namespace shf
