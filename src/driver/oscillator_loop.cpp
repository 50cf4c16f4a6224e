// Oscillator-basis stage: n self-consistent iterations in the oscillator basis.
#include "basis/energies.hpp"
#include "basis/kinetic.hpp"
#include "basis/levels.hpp"
#include "basis/node_densities.hpp"
#include "basis/potential_matrix.hpp"
#include "driver/run_log.hpp"
#include "driver/set_inirhox.hpp"
#include "driver/stages.hpp"

namespace shf {

void oscillator_stage(const Model& model, const RunSettings& rs, RunArrays& a, OutputFile& log, double& ehf, double& er) {
  const ChannelTable ch = standard_channels();
  const int ndim = rs.ndim;
  const double b = rs.b;
  const double mixing = 0.5;

  int A = 0;
  set_inirhox("72Ge", ch.nlj, ndim, a.occ_p, a.occ_n, A);
  a.rhomat_p = a.occ_p;
  a.rhomat_n = a.occ_n;
  // The rule and the radial functions at its nodes, evaluated once for the run.
  BasisNodes nodes;
  nodes.build(ch, ndim, b);
  calcfree(model, ch, ndim, b, a.tfree_p, a.tfree_n, &nodes);
  // The densities at the nodes, once for each new pair of density matrices.
  NodeDensities dens;
  dens.fill(ch, nodes, a.rhomat_p, a.rhomat_n);
  calckine(model, ch, ndim, b, a.rhomat_p, a.rhomat_n, a.tkin_p, a.tkin_n, &nodes, &dens);
  calcvmat(model, ch, ndim, b, a.rhomat_p, a.rhomat_n, a.vmat_p, a.vmat_n, &nodes, &dens);

  for (int iter = 1; iter <= rs.n; ++iter) {
    updaterho(ch.nlj, ndim, a.tkin_p, a.tkin_n, a.vmat_p, a.vmat_n, mixing, a.rhomat_p, a.rhomat_n);
    dens.fill(ch, nodes, a.rhomat_p, a.rhomat_n);
    calckine(model, ch, ndim, b, a.rhomat_p, a.rhomat_n, a.tkin_p, a.tkin_n, &nodes, &dens);
    calcvmat(model, ch, ndim, b, a.rhomat_p, a.rhomat_n, a.vmat_p, a.vmat_n, &nodes, &dens);
    splevel(ch.nlj, ndim, a.tkin_p, a.tkin_n, a.vmat_p, a.vmat_n, a.esp_p, a.coef_p, a.esp_n, a.coef_n);
    hfenergy(model, ch, ndim, a.occ_p, a.occ_n, a.rhomat_p, a.rhomat_n, a.tfree_p, a.tfree_n, a.esp_p, a.esp_n, ehf);
    rearrange(model, ch, ndim, b, a.rhomat_p, a.rhomat_n, er, &nodes, &dens);
    write_log(log, iter, ehf, er);
  }
}

}  // namespace shf
