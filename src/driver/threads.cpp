#include "driver/threads.hpp"

#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/stop.hpp"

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

namespace {
void* idle(void*) { return nullptr; }
}  // namespace

void start_threads() {
  const int wanted = std::min(limit(), kMaxTeam);
  if (wanted <= 1) return;
  // First try with threads of our own, which can fail without ending the
  // process; the runtime then creates its threads with the same (default)
  // stack size in the room they leave.
  std::vector<pthread_t> probe;
  probe.reserve(static_cast<std::size_t>(wanted - 1));
  int err = 0;
  for (int k = 1; k < wanted && err == 0; ++k) {
    pthread_t t;
    err = pthread_create(&t, nullptr, idle, nullptr);
    if (err == 0) probe.push_back(t);
  }
  for (pthread_t t : probe) pthread_join(t, nullptr);
  if (err != 0) {
    omp_set_num_threads(1);
    print_message("Cannot start " + std::to_string(wanted) + " threads (" + std::strerror(err) +
                  "); the run goes on with one thread.");
    return;
  }
#pragma omp parallel num_threads(wanted)
  {
  }
}

}  // namespace shf
