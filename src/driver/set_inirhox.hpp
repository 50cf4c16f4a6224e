#pragma once
// Starting occupations of the spherical nuclei the program knows: the mass
// number and the occupied orbitals of protons and neutrons.
#include <string>
#include <vector>

#include "model/nuclei.hpp"
#include "numerics/farray.hpp"

namespace shf {

// Zeroes both (ndim, ndim, nlj) matrices, then sets the diagonal element
// (nodes+1, nodes+1, channel) of every occupied orbital to 1 and A to the
// mass number. An unknown name, or a row that does not fit nlj channels and
// ndim states, stops the run with "Wrong input in set_IniRhox.".
void set_inirhox(const std::string& name, int nlj, int ndim, Array3& occ_p, Array3& occ_n, int& A);

}  // namespace shf
