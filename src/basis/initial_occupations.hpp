#pragma once
// Starting occupations of a nucleus in the oscillator basis.
#include "model/nuclei.hpp"
#include "numerics/farray.hpp"

namespace shf {

// Zeroes both (ndim, ndim, nlj) matrices, then sets the diagonal element
// (nodes+1, nodes+1, channel) of every occupied orbital to 1. A nucleus
// whose orbitals do not fit nlj channels and ndim states is an Error
// (UnknownNucleus, "Wrong input in set_IniRhox.").
void initial_occupations(const Nucleus& nucleus, int nlj, int ndim, Array3& occ_p, Array3& occ_n);

}  // namespace shf
