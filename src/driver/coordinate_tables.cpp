// Result tables after the coordinate-space stage.
#include "driver/result_tables.hpp"
#include "driver/run_log.hpp"
#include "driver/stages.hpp"
#include "mesh/densities_rk.hpp"
#include "mesh/fields_rk.hpp"
#include "numerics/gauss.hpp"

namespace shf {

// Writes the level and energy lines, then 171 radial rows from the Runge-Kutta wave functions;
// `upper` is where the Gauss rule for the Coulomb source ends.
void write_coordinate_tables(const Model& model, const RunSettings& rs, RunArrays& a, double upper, double ehf, double er,
                             OutputFile& result) {
  const ChannelTable ch = standard_channels();
  MeshDensityTable densities;
  // The view is built without a table and pointed at the density table only once that table is
  // filled.
  MeshWaves w{ch, rs.ndim, a.occ_p, a.occ_n, kMeshPoints, a.rr.data(), a.wf_rk, nullptr, &model};
  fill_mesh_density_table(w, densities);
  w.table = &densities;
  gausabnew(a.xg.data(), a.wg.data(), 0.0, upper, 1.0, kGaussPoints);
  // The proton density at each Gauss node is the Coulomb source that potential_u_rk integrates;
  // the neutron and total values are discarded.
  for (int i = 1; i <= kGaussPoints; ++i) {
    double rn = 0, rt = 0;
    density_rho_rk(w, a.xg(i), a.rhop_g(i), rn, rt);
  }
  const CoulombSource c{kGaussPoints, a.xg.data(), a.wg.data(), a.rhop_g.data()};
  const auto esp = [&](int i, int k, int iso) { return a.esp_rk(i, k, iso); };
  for (const std::string& line : level_and_energy_lines(rs.ndim, ch.nlj, esp, ehf, er, model.A)) result.line(line);
  timestamp("Write densities etc. start");
  // i = 0..170 gives r = 0.0, 0.1, ..., 17.0 fm, one result line each.
  for (int i = 0; i <= 170; ++i) {
    const double r = i * 0.1;
    RadialRow row{};
    density_rho_rk(w, r, row.rho_p, row.rho_n, row.rho);
    potential_u_rk(w, c, r, row.up_c, row.un, row.up);
    potential_w_rk(w, r, row.wp, row.wn);
    mstar_rk(w, r, row.mp, row.mn);
    result.line(radial_row_line(r, row));
  }
}

}  // namespace shf
