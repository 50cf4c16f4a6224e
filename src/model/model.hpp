#pragma once
// Everything about the physical system a calculation reads: the force and
// its couplings, the Coulomb treatment, the nucleon masses and the mass
// number, and how many threads its parallel regions may use. Built once per
// run and passed by const reference.
#include "model/constants.hpp"
#include "model/couplings.hpp"
#include "model/skyrme_force.hpp"
#include "model/thread_policy.hpp"

namespace shf {

enum class CoulombMode {
  Off,     // no Coulomb interaction
  Direct,  // direct term only
  On,      // direct term and Slater exchange
};

struct Model {
  SkyrmeParameters force;
  Couplings couplings = couplings_of(force);
  CoulombMode coulomb = CoulombMode::On;
  double mass_p = kNucleonMass;  // [MeV]
  double mass_n = kNucleonMass;
  int A = 0;  // mass number
  ThreadPolicy threads;  // team sizes of the parallel regions

  bool coulomb_on() const { return coulomb != CoulombMode::Off; }
  bool exchange_on() const { return coulomb == CoulombMode::On; }
};

inline Model make_model(const SkyrmeParameters& force, CoulombMode coulomb, int A) {
  Model m;
  m.force = force;
  m.couplings = couplings_of(force);
  m.coulomb = coulomb;
  m.A = A;
  return m;
}

}  // namespace shf
