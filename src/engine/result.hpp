#pragma once
// What a calculation returns.
#include <vector>

#include "engine/settings.hpp"
#include "model/channels.hpp"
#include "model/model.hpp"
#include "model/nuclei.hpp"
#include "numerics/farray.hpp"

namespace shf {

enum class Stage {
  Basis,  // self-consistent iterations in the oscillator basis
  Mesh,   // Runge-Kutta shooting on the radial mesh
};

// Ehf and Er after one iteration [MeV].
struct IterationEnergies {
  double ehf = 0.0;
  double er = 0.0;
  double total() const { return ehf + er; }
};

// Radial quantities at one radius, from the stage that ran last.
struct RadialRow {
  double r = 0.0;                 // [fm]
  double rho_p, rho_n, rho;       // densities [fm^-3]
  double up_c, un, up;            // central potentials: proton with Coulomb, neutron, proton without [MeV]
  double wp, wn;                  // spin-orbit form factors [MeV fm]
  double mp, mn;                  // effective masses [MeV]
};

struct Result {
  Settings settings;
  Nucleus nucleus;
  Model model;
  ChannelTable channels;
  int ndim = 0;
  Stage last_stage = Stage::Basis;  // the stage whose levels and table these are

  // Level i of channel k and isospin q (1 protons, 2 neutrons): energy [MeV]
  // at energies(i, k, q), occupation (0 ... 1 of the 2j+1 states) at
  // occupations(i, k, q). Ordered by energy within a channel in the basis
  // stage; the mesh stage keeps that order.
  Array3 energies;
  Array3 occupations;

  double ehf = 0.0;  // Hartree-Fock energy of the last iteration [MeV]
  double er = 0.0;   // rearrangement energy [MeV]
  double total() const { return ehf + er; }
  double per_nucleon() const { return total() / nucleus.A; }

  std::vector<IterationEnergies> basis_history;
  std::vector<IterationEnergies> mesh_history;

  // r = 0, 0.1, ..., 17 fm.
  std::vector<RadialRow> radial;
  // Upper end of the mesh stage's integrals: min(last mesh point, 25 fm).
  double upper = 25.0;
};

}  // namespace shf
