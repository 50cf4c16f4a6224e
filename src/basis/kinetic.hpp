#pragma once
// Kinetic matrix with position-dependent effective mass, per channel.
#include "basis/basis_nodes.hpp"
#include "basis/node_densities.hpp"
#include "model/channels.hpp"
#include "model/model.hpp"
#include "numerics/farray.hpp"

namespace shf {

// T_q(mu+1, nu+1, k) = <mu| -div f_q grad + f_q l(l+1)/r^2 |nu>, f_q = hbar^2/2m*_q.
// With nodes (built for the same ch, ndim and b) the rule and the radial
// functions are read from them; with dens (filled from the same density
// matrices) the densities at the nodes too. The matrices are the same to the bit.
void calckine(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p, const Array3& rhomat_n,
              Array3& tkin_p, Array3& tkin_n, const BasisNodes* nodes = nullptr,
              const NodeDensities* dens = nullptr);

}  // namespace shf
