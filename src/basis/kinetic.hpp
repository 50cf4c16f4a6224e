#pragma once
// Kinetic matrix with position-dependent effective mass, per channel.
#include "driver/channels.hpp"
#include "numerics/farray.hpp"

namespace shf {

// T_q(mu+1, nu+1, k) = <mu| -div f_q grad + f_q l(l+1)/r^2 |nu>, f_q = hbar^2/2m*_q.
void calckine(const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p, const Array3& rhomat_n,
              Array3& tkin_p, Array3& tkin_n);

}  // namespace shf
