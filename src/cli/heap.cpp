#include "cli/heap.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/run_arrays.hpp"
#include "model/nuclei.hpp"

namespace shf::cli {

std::size_t expected_heap_bytes(const Settings& s) {
  const auto nucleus = find_nucleus(s.nucleus);
  if (!nucleus) return 0;
  const int nlj = s.channels == 0 ? nucleus->highest_channel() : s.channels;
  const int nr = s.mesh.steps_inside + s.mesh.steps_outside + 1;
  std::size_t basis = 0, wf = 0;
  if (s.ndim < 1 || nlj < 1 || nr < 1 || !run_array_bytes(s.ndim, nlj, nr, basis, wf)) return 0;
  // Besides the run's arrays: the oscillator functions at the 96 nodes
  // (some 13 tables of ndim values per channel and node) and the smaller
  // tables of the stages. Measured peaks: 1.49 MB for the standard run
  // (arrays 0.59 MB, node tables 0.56 MB), 4.3 MB at ndim 30 (2.7 and 2.1).
  constexpr std::size_t kLimit = std::size_t{32} << 20;
  if (basis > kLimit || wf > kLimit || s.ndim > 4096) return kLimit;
  const std::size_t nodes = std::size_t{96} * 13 * sizeof(double) * static_cast<std::size_t>(nlj) * s.ndim;
  return std::min(kLimit, basis + wf + nodes + (std::size_t{256} << 10));
}

void prefault_heap(std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes == 0) return;
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  std::free(block);
#else
  (void)bytes;
#endif
}

}  // namespace shf::cli
