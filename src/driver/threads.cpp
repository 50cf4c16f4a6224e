#include "driver/threads.hpp"

#include <omp.h>

#include <algorithm>

namespace shf {

namespace {
// The OpenMP thread limit of the calling thread: the number of processors
// unless OMP_NUM_THREADS or omp_set_num_threads says otherwise.
int limit() { return std::max(1, omp_get_max_threads()); }
double min_work = kParallelWork;
}  // namespace

void set_min_parallel_work(double work) { min_work = work; }

int team_size(int wanted, double work) {
  if (work < min_work) return 1;
  return std::max(1, std::min(wanted, limit()));
}

int inner_team_size(int wanted, int outer, double work) {
  if (work < min_work) return 1;
  return std::max(1, std::min(wanted, limit() / std::max(1, outer)));
}

void enable_nesting() { omp_set_max_active_levels(2); }

}  // namespace shf
