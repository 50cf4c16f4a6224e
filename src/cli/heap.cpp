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
  // Besides the run's arrays: their copies and the tables of the stages.
  // Measured peaks: 1.25 MB for the standard run (arrays 0.59 MB), 3.8 MB at
  // ndim 30 (arrays 2.7 MB).
  constexpr std::size_t kLimit = std::size_t{32} << 20;
  if (basis > kLimit || wf > kLimit) return kLimit;
  return std::min(kLimit, (basis + wf) / 4 * 5 + (std::size_t{512} << 10));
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
