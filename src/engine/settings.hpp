#pragma once
// What a calculation is asked to do.
#include <string>

#include "model/model.hpp"

namespace shf {

// The radial mesh and the shooting search of the coordinate-space stage.
struct MeshGeometry {
  double inner = 1.0e-30;  // first mesh point [fm]
  double outer = 25.0;     // last mesh point [fm]
  double match = 5.0;      // matching radius of the shooting [fm]
  int steps_inside = 100;  // Runge-Kutta steps from the first point to the matching radius
  int steps_outside = 100; // and from the last point down to it
  double residual = 1.0e-8;  // |F| that ends a level's Newton search
};

struct Settings {
  std::string nucleus = "72Ge";
  std::string force = "SLy4";
  CoulombMode coulomb = CoulombMode::On;
  int channels = 0;           // (l, j) channels s1/2, p1/2, ...; 0: up to the highest occupied one
  int ndim = 8;               // oscillator states per channel
  double b = 1.8;             // oscillator length [fm]
  int basis_iterations = 14;  // iterations in the oscillator basis (at least 1)
  int mesh_iterations = 14;   // iterations on the mesh (0: none)
  // A stage ends early once the total energy changes by less than this
  // between two iterations [MeV]; 0: every stage runs all its iterations.
  double tolerance = 0.0;
  double basis_mixing = 0.5;  // weight of the new density matrix
  double mesh_mixing = 0.2;   // weight of the new wave functions
  MeshGeometry mesh;
  int threads = 0;            // most threads per parallel region; 0: the OpenMP limit
  // Work (in inner-loop terms) below which a region runs on one thread.
  double min_parallel_work = 2.0e6;
};

}  // namespace shf
