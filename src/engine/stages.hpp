#pragma once
// The steps of run() for the 72Ge program's stages, on a calculation whose
// states the caller can reach (tests and benchmarks start from the state
// between the stages).
#include "basis/basis_state.hpp"
#include "engine/observer.hpp"
#include "engine/result.hpp"
#include "engine/settings.hpp"
#include "mesh/mesh_state.hpp"
#include "support/thread_policy.hpp"

namespace shf {

struct Calculation {
  Settings settings;
  Result result;  // nucleus, functional and channels are filled by prepare()
  BasisState basis;
  MeshState mesh;
  ThreadPolicy threads;  // the teams of the run's parallel regions

  // What the routines of each stage read besides their state.
  BasisProblem basis_problem() const {
    return BasisProblem{result.functional, result.channels, settings.ndim, *settings.b, threads};
  }
  MeshProblem mesh_problem() const {
    return MeshProblem{result.functional, result.channels, settings.ndim, basis.occupations, settings.mesh, threads};
  }
};

// Checks the settings, looks up force and nucleus and builds the functional
// (Error: InvalidSettings, UnknownForce, UnknownNucleus).
Calculation prepare(const Settings& settings, const Execution& execution = {});
// Allocates the basis state and runs the oscillator-basis iterations.
void run_basis_stage(Calculation& c, Observer* observer);
// Allocates the mesh state and runs the coordinate-space iterations.
void run_mesh_stage(Calculation& c, Observer* observer);
// Levels, occupations and radial table of the stage that ran last.
void fill_result_tables(Calculation& c);

}  // namespace shf
