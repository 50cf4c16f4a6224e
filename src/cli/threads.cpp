#include "cli/threads.hpp"

#include <omp.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/thread_policy.hpp"

namespace shf::cli {

namespace {
void* idle(void*) { return nullptr; }
}  // namespace

void prefer_passive_waiting(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: go on with the policy the runtime has.
}

std::string start_threads() {
  const int wanted = std::min(std::max(1, omp_get_max_threads()), kWidestTeam);
  if (wanted <= 1) return {};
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
    return "Cannot start " + std::to_string(wanted) + " threads (" + std::strerror(err) +
           "); the run goes on with one thread.";
  }
#pragma omp parallel num_threads(wanted)
  {
  }
  return {};
}

}  // namespace shf::cli
