#pragma once
// What a calculation is asked to do.
#include <string>

#include <optional>

#include "functional/functional.hpp"
#include "functional/pairing.hpp"
#include "mesh/grid_stage.hpp"
#include "mesh/mesh_geometry.hpp"
#include "model/force.hpp"
#include "model/nucleus.hpp"

namespace shf {

// How the ground state is found.
enum class Method {
  // On a uniform radial grid from a Woods-Saxon start: any nucleus, with
  // pairing, to a chosen accuracy (the general calculation).
  Grid,
  // The 72Ge program's two stages: iterations in the oscillator basis, then
  // Runge-Kutta shooting on its two-piece mesh.
  Program,
};

const char* method_name(Method m);

struct Settings {
  // ---- what is calculated ----
  Nucleus nucleus = make_nucleus(32, 40);
  Force force = *find_force("SLy4");
  CoulombMode coulomb = CoulombMode::On;
  Method method = Method::Grid;

  // ---- the grid calculation (Method::Grid) ----
  // Pairing; a strength of 0 takes the force's fitted one for the mode.
  PairingSettings pairing = {PairingMode::Mixed, 0.0, 0.0};
  // The levels of the odd nucleons of an odd nucleus (one of each odd
  // kind); none: the lowest energy of the few candidates nearest the Fermi
  // energy.
  std::vector<LevelId> blocked;
  // The target accuracy of the total energy [MeV], which sets the grid's
  // step and box and the iteration's tolerance; step and box given (> 0)
  // override it.
  double accuracy = 0.01;
  double step = 0.0;  // [fm]
  double box = 0.0;   // [fm]
  int max_iterations = 500;
  // Richardson's extrapolation to step 0: the calculation runs again on a
  // grid of twice the step (from the first solution), and the energies,
  // radii, level energies and pairing gaps are X_h + (X_h - X_2h)/15, their
  // error falling with the sixth power of the step instead of the fourth.
  // The accuracy's grid assumes it; the arrays are those of step h.
  bool extrapolate = true;
  // Also run on a grid of 1.5 times the step and report an estimate of the
  // discretisation error of the total.
  bool error_estimate = false;

  // ---- the 72Ge program's stages (Method::Program) ----
  int channels = 0;           // (l, j) channels s1/2, p1/2, ...; 0: up to the highest occupied one
  int ndim = 12;              // oscillator states per channel
  std::optional<double> b;    // oscillator length [fm]; none: 1.005 A^(1/6)
  int basis_iterations = 200; // iterations in the oscillator basis (at least 1)
  int mesh_iterations = 100;  // iterations on the mesh (0: none)
  // A stage ends early once the total energy changes by less than this
  // between two iterations [MeV]; 0: every stage runs all its iterations.
  double tolerance = 1.0e-5;
  double basis_mixing = 0.5;  // weight of the new density matrix
  double mesh_mixing = 0.2;   // weight of the new wave functions
  MeshGeometry mesh = {1.0e-30, 25.0, 0.0, 100, 100, 1.0e-8};  // the matching radius chosen automatically
};

// How a calculation runs, apart from what it calculates: the results never
// depend on these.
struct Execution {
  int threads = 0;  // most threads per parallel region; 0: the OpenMP limit
  // Work (in inner-loop terms) below which a region runs on one thread.
  double min_parallel_work = 5.5e5;
};

// The 72Ge program's run of its seven arguments: 72Ge with the table's
// shells, the force with the program's conventions, the oscillator stage of
// n iterations (ndim states, length b) and m mesh iterations (none for m <
// 1), every iteration run (tolerance 0) and the matching radius at 5 fm.
Settings program_settings(const Force& force, CoulombMode coulomb, int ndim, double b, int n, int m);

// What is wrong with the settings (naming the setting), or an empty string.
std::string settings_problem(const Settings& s);

// The oscillator length of the program's stages: b, or 1.005 A^(1/6) fm.
double oscillator_length(const Settings& s);

// The program's stages for a nucleus and a built-in force with the
// defaults: a basis of 12 states per channel with b = 1.005 A^(1/6) fm
// (hbar omega = 41 A^(-1/3) MeV), up to 200 basis and 100 mesh iterations
// that end once the energy changes by less than 1e-5 MeV, the matching
// radius chosen automatically. With SLy4 and SkMs every nucleus of the
// table converges. An unknown name is an Error (UnknownNucleus,
// UnknownForce).
Settings recommended_settings(const std::string& nucleus, const std::string& force);

// A nucleus and a built-in force by name; an unknown name is an Error
// (UnknownNucleus, UnknownForce).
Nucleus nucleus_named(std::string_view name);
Force force_named(std::string_view name);

// The nucleus of a name: a row of the 72Ge program's table ("72Ge", trailing
// blanks allowed) or any name parse_nucleus reads, with 2 <= Z <= 120 and
// N >= 2; nothing otherwise.
std::optional<Nucleus> nucleus_of(std::string_view name);
// The highest channel a calculation of the nucleus needs: its table row's,
// or the next l above the highest the oscillator filling occupies (at most
// kMaxChannels).
int highest_channel(const Nucleus& n);

}  // namespace shf
