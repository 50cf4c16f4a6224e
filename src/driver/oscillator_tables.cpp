// Result tables after the oscillator-basis stage.
#include "basis/densities.hpp"
#include "basis/fields.hpp"
#include "driver/result_tables.hpp"
#include "driver/run_log.hpp"
#include "driver/stages.hpp"
#include "numerics/gauss.hpp"

namespace shf {

// Writes the same lines as the coordinate tables, but from the density matrices in the oscillator
// basis of width b, with the Gauss rule over a fixed 0 to 25 fm.
void write_oscillator_tables(const Model& model, const RunSettings& rs, RunArrays& a, double ehf, double er, OutputFile& result) {
  const ChannelTable ch = standard_channels();
  const int ndim = rs.ndim;
  const double b = rs.b;
  gausabnew(a.xg.data(), a.wg.data(), 0.0, 25.0, 1.0, kGaussPoints);
  // The proton density at the nodes is the Coulomb source passed to potential_u below; rn and rt
  // are discarded.
  for (int i = 1; i <= kGaussPoints; ++i) {
    double rn = 0, rt = 0;
    density_rho(ch, ndim, b, a.rhomat_p, a.rhomat_n, a.xg(i), a.rhop_g(i), rn, rt);
  }
  // Maps isospin 1 to the proton energies and 2 to the neutron ones, the layout
  // level_and_energy_lines reads from esp_rk in the coordinate stage.
  const auto esp = [&](int i, int k, int iso) { return iso == 1 ? a.esp_p(i, k) : a.esp_n(i, k); };
  for (const std::string& line : level_and_energy_lines(ndim, ch.nlj, esp, ehf, er, model.A)) result.line(line);
  timestamp("Write densities etc. start");
  // Rows at r = 0.0 to 17.0 fm in steps of 0.1 fm.
  for (int i = 0; i <= 170; ++i) {
    const double r = i * 0.1;
    RadialRow row{};
    // The radial functions at r once for the whole row (the same values the
    // routines would evaluate on each call).
    BasisPoint pt;
    // Must be filled before the four routines below, which take pt in place of b and r.
    pt.fill(ch, ndim, b, r);
    density_rho(ch, pt, a.rhomat_p, a.rhomat_n, row.rho_p, row.rho_n, row.rho);
    potential_u(model, ch, pt, a.rhomat_p, a.rhomat_n, kGaussPoints, a.xg.data(), a.wg.data(), a.rhop_g.data(), row.up_c,
                row.un, row.up);
    potential_w(model, ch, pt, a.rhomat_p, a.rhomat_n, row.wp, row.wn);
    mstar(model, ch, pt, a.rhomat_p, a.rhomat_n, row.mp, row.mn);
    result.line(radial_row_line(r, row));
  }
}

}  // namespace shf
