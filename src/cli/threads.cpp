#include "cli/threads.hpp"

#include <omp.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/thread_policy.hpp"

namespace shf::cli {

namespace {

void* idle(void*) { return nullptr; }

// Tasks running on the machine at one moment, this thread included
// ("procs_running" of /proc/stat); 0 when that cannot be read.
int running_tasks_now() {
  std::FILE* f = std::fopen("/proc/stat", "r");
  if (f == nullptr) return 0;
  char line[256];
  int n = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "procs_running %d", &n) == 1) break;
  std::fclose(f);
  return n;
}

// The tasks that keep running: the fewest of a few readings in a row (a
// task that runs for a moment, such as the shell that started this one,
// shows in about one reading of ten on an idle machine; a busy process
// shows in every one).
int running_tasks() {
  int fewest = running_tasks_now();
  for (int k = 1; k < 4 && fewest > 1; ++k) fewest = std::min(fewest, running_tasks_now());
  return fewest;
}

}  // namespace

int team_with_started_threads(bool& started, int wanted, const std::function<void(const std::string&)>& say) {
  if (!started) {
    started = true;
    if (const std::string message = start_threads(); !message.empty()) say(message);
  }
  return std::min(wanted, omp_get_max_threads());
}

int threads_for_load(int wanted, int processors, int running) {
  if (running <= 0) return wanted;
  // The cores the other running tasks leave free (this thread's own core
  // counted as free).
  const int others = running - 1;
  return std::max(1, std::min(wanted, processors - others));
}

std::vector<std::pair<std::string, std::string>> waiting_defaults(const std::function<const char*(const char*)>& get) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (get("OMP_WAIT_POLICY") != nullptr) return entries;
  entries.emplace_back("OMP_WAIT_POLICY", "passive");
  // Measured on two cores against sleeping at once: 208Pb about 3 % faster,
  // ndim 30 between even and 5 % faster from batch to batch; 3000 gained
  // less. With a busy process and a fixed team of two, spinning cost a
  // third more, hence not where the team is fixed.
  if (get("OMP_NUM_THREADS") == nullptr && get("GOMP_SPINCOUNT") == nullptr)
    entries.emplace_back("GOMP_SPINCOUNT", "10000");
  return entries;
}

void choose_waiting_by_default() {
  for (const auto& [name, value] : waiting_defaults([](const char* n) { return std::getenv(n); }))
    setenv(name.c_str(), value.c_str(), 0);
}

void prefer_passive_waiting(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  choose_waiting_by_default();
  if (std::getenv("OMP_WAIT_POLICY") == nullptr) return;
  execv("/proc/self/exe", argv);
  // Not started again: go on with the policy the runtime has.
}

std::string start_threads() {
  int wanted = std::min(std::max(1, omp_get_max_threads()), kWidestTeam);
  // Unless the environment fixes the number, a team never outnumbers the
  // cores that other work leaves free: a team member that has to share its
  // core holds up the whole team at every join, and the run takes longer
  // than on one thread.
  if (std::getenv("OMP_NUM_THREADS") == nullptr) {
    const int fitting = threads_for_load(wanted, omp_get_num_procs(), running_tasks());
    if (fitting < wanted) {
      wanted = fitting;
      omp_set_num_threads(wanted);
    }
  }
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
