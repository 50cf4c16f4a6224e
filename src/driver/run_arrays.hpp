#pragma once
// The arrays of a run, owned by the driver from allocation to the end.
#include <cstddef>

#include "numerics/farray.hpp"

namespace shf {

inline constexpr int kNlj = 7;
inline constexpr int kMeshPoints = 201;
inline constexpr int kGaussPoints = 96;

struct RunArrays {
  int ndim = 0;
  Array3 occ_p, occ_n;        // occupation matrices (ndim, ndim, nlj)
  Array3 rhomat_p, rhomat_n;  // density matrices
  Array3 tkin_p, tkin_n;      // kinetic matrices
  Array3 vmat_p, vmat_n;      // potential matrices
  Array3 tfree_p, tfree_n;    // free kinetic matrices
  Array2 esp_p, esp_n;        // single-particle energies (ndim, nlj)
  Array3 coef_p, coef_n;      // eigenvectors (ndim, ndim, nlj)
  Array3 esp_rk;              // (ndim, nlj, 2)
  Array5 wf_rk;               // (201, 3, ndim, nlj, 2), coordinate-space stage only
  Array1 rr;                  // (201)
  Array1 xg, wg, rhop_g;      // (96)
};

// Bytes of the arrays allocated before the oscillator stage, and of wf_rk;
// false when the size arithmetic would overflow.
bool run_array_bytes(int ndim, std::size_t& basis_bytes, std::size_t& wf_bytes);

// Allocates everything but wf_rk. An impossible size stops the run with
// "Integer overflow when calculating the amount of memory to allocate", a
// failed allocation with "Error allocating N bytes" (both non-zero status).
void allocate_run_arrays(int ndim, RunArrays& a);
// Allocates wf_rk for the coordinate-space stage.
void allocate_wave_functions(RunArrays& a);

}  // namespace shf
