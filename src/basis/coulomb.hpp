#pragma once
// Coulomb potential of the proton charge distribution: direct term by
// quadrature over the given nodes, exchange term in the Slater approximation.

#include "model/model.hpp"

namespace shf {

// npt nodes xg with weights wg and proton density rho at the nodes; r the
// radius, rhop_r the proton density at r. Results: vc = vdir (+ vex when the
// exchange switch is on), vdir, vex, all in MeV.
void coulomb(const Model& model, int npt, const double* xg, const double* wg, const double* rho, double r,
             double rhop_r, double& vc, double& vdir, double& vex);

}  // namespace shf
