/*
 * Sizes and allocates the run's arrays in two steps: the basis arrays for the oscillator stage,
 * then the wave-function array only when the coordinate stage runs. Each byte count is computed
 * with overflow checks before anything is allocated. An overflow, a count above physical memory or
 * a failed allocation prints one line and ends the run through fatal_stop with kExitFatal.
 */
#include "driver/run_arrays.hpp"

#include <unistd.h>

#include <new>
#include <stdexcept>
#include <string>

#include "driver/stop.hpp"

namespace shf {

namespace {

// True when the result fits in size_t; out then holds it.
bool mul(std::size_t a, std::size_t b, std::size_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add(std::size_t a, std::size_t b, std::size_t& out) { return !__builtin_add_overflow(a, b, &out); }

[[noreturn]] void overflow() {
  print_line("Integer overflow when calculating the amount of memory to allocate");
  fatal_stop(kExitFatal);
}

[[noreturn]] void allocation_failed(std::size_t bytes) {
  print_line("Error allocating " + std::to_string(bytes) + " bytes");
  fatal_stop(kExitFatal);
}

// Physical memory of the machine; a request beyond it is refused at once
// instead of being left to exhaust the machine page by page.
std::size_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  // When sysconf cannot tell, the largest size_t is returned, so no request is refused here.
  if (pages <= 0 || page <= 0) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

template <typename Make>
void checked(std::size_t bytes, Make make) {
  // Refused before make runs, so nothing of an oversized request is allocated.
  if (bytes > physical_memory()) allocation_failed(bytes);
  try {
    make();
  } catch (const std::bad_alloc&) {
    allocation_failed(bytes);
  } catch (const std::length_error&) {
    allocation_failed(bytes);
  }
}

}  // namespace

// Returns false on any overflow. The wave-function count for ndim = 10 is 10 × 201 × 3 × 7 × 2 × 8
// = 675360 bytes.
bool run_array_bytes(int ndim, std::size_t& basis_bytes, std::size_t& wf_bytes) {
  const std::size_t d = static_cast<std::size_t>(ndim);
  std::size_t mat = 0, vec = 0, tmp = 0;
  // 13 matrices of 7 ndim^2, 2 + 2 energy tables of 7 ndim, 201 + 3 * 96 values.
  if (!mul(d, d, mat) || !mul(mat, kNlj, mat) || !mul(mat, 13, tmp)) return false;
  if (!mul(d, kNlj, vec) || !mul(vec, 4, vec)) return false;
  if (!add(tmp, vec, tmp) || !add(tmp, kMeshPoints + 3 * kGaussPoints, tmp)) return false;
  if (!mul(tmp, sizeof(double), basis_bytes)) return false;
  if (!mul(d, static_cast<std::size_t>(kMeshPoints) * 3 * kNlj * 2 * sizeof(double), wf_bytes)) return false;
  return true;
}

void allocate_run_arrays(int ndim, RunArrays& a) {
  std::size_t basis = 0, wf = 0;
  if (!run_array_bytes(ndim, basis, wf)) overflow();
  // Recorded for allocate_wave_functions, which sizes its array from it.
  a.ndim = ndim;
  checked(basis, [&] {
    a.occ_p = Array3(ndim, ndim, kNlj);
    a.occ_n = Array3(ndim, ndim, kNlj);
    a.rhomat_p = Array3(ndim, ndim, kNlj);
    a.rhomat_n = Array3(ndim, ndim, kNlj);
    a.tkin_p = Array3(ndim, ndim, kNlj);
    a.tkin_n = Array3(ndim, ndim, kNlj);
    a.vmat_p = Array3(ndim, ndim, kNlj);
    a.vmat_n = Array3(ndim, ndim, kNlj);
    a.tfree_p = Array3(ndim, ndim, kNlj);
    a.tfree_n = Array3(ndim, ndim, kNlj);
    a.esp_p = Array2(ndim, kNlj);
    a.esp_n = Array2(ndim, kNlj);
    a.coef_p = Array3(ndim, ndim, kNlj);
    a.coef_n = Array3(ndim, ndim, kNlj);
    a.esp_rk = Array3(ndim, kNlj, 2);
    a.rr = Array1(kMeshPoints);
    a.xg = Array1(kGaussPoints);
    a.wg = Array1(kGaussPoints);
    a.rhop_g = Array1(kGaussPoints);
  });
}

void allocate_wave_functions(RunArrays& a) {
  std::size_t basis = 0, wf = 0;
  // Needs a.ndim from allocate_run_arrays; only the wave-function count is checked here.
  if (!run_array_bytes(a.ndim, basis, wf)) overflow();
  checked(wf, [&] { a.wf_rk = Array5(kMeshPoints, 3, a.ndim, kNlj, 2); });
}

}  // namespace shf
