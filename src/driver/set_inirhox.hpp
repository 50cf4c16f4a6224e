#pragma once
// Starting occupations of the spherical nuclei the program knows: the mass
// number and the occupied orbitals of protons and neutrons.
#include <string>
#include <vector>

#include "numerics/farray.hpp"

namespace shf {

// One occupied orbital: radial quantum number (nodes) and channel number
// (1 s1/2, 2 p1/2, 3 p3/2, 4 d3/2, 5 d5/2, 6 f5/2, 7 f7/2, 8 g7/2, 9 g9/2,
// 10 h9/2, 11 h11/2, 12 i11/2, 13 i13/2).
struct Orbital {
  int nodes;
  int channel;
};

struct NucleusRow {
  std::string name;
  int A;
  std::vector<Orbital> protons;
  std::vector<Orbital> neutrons;
};

// The whole nucleus table, in lookup order.
const std::vector<NucleusRow>& nucleus_table();

// Zeroes both (ndim, ndim, nlj) matrices, then sets the diagonal element
// (nodes+1, nodes+1, channel) of every occupied orbital to 1 and A to the
// mass number. An unknown name, or a row that does not fit nlj channels and
// ndim states, stops the run with "Wrong input in set_IniRhox.".
void set_inirhox(const std::string& name, int nlj, int ndim, Array3& occ_p, Array3& occ_n, int& A);

}  // namespace shf
