#include "cli/threads.hpp"

#include <omp.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "support/thread_policy.hpp"

namespace shf::cli {

namespace {

void* idle(void*) { return nullptr; }

// Tasks running on the machine at one moment, this thread included (the
// fourth field of /proc/loadavg, "running/total"; the kernel's count of
// runnable tasks, as procs_running of /proc/stat, at a fraction of the cost
// of reading that); 0 when it cannot be read.
int running_tasks_now() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (f == nullptr) return 0;
  double load1, load5, load15;
  int running = 0, total = 0;
  if (std::fscanf(f, "%lf %lf %lf %d/%d", &load1, &load5, &load15, &running, &total) != 5) running = 0;
  std::fclose(f);
  return running;
}

}  // namespace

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

std::size_t runtime_stack_size(const std::function<const char*(const char*)>& get) {
  for (const char* name : {"OMP_STACKSIZE", "GOMP_STACKSIZE"}) {
    const char* text = get(name);
    if (text == nullptr) continue;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) continue;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(p, &end, 10);
    if (errno != 0) continue;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    int shift = 10;
    if (*end != '\0') {
      switch (std::tolower(static_cast<unsigned char>(*end))) {
        case 'b': shift = 0; break;
        case 'k': shift = 10; break;
        case 'm': shift = 20; break;
        case 'g': shift = 30; break;
        default: shift = -1;
      }
      ++end;
      while (std::isspace(static_cast<unsigned char>(*end))) ++end;
      if (shift < 0 || *end != '\0') continue;
    }
    if (value > (~0ULL >> shift)) continue;
    return static_cast<std::size_t>(value << shift);
  }
  return 0;
}

int ThisMachine::max_threads() { return omp_get_max_threads(); }
bool ThisMachine::team_fixed() { return std::getenv("OMP_NUM_THREADS") != nullptr; }
int ThisMachine::processors() { return omp_get_num_procs(); }

// The tasks that keep running: the fewest of a few readings in a row (a task
// that runs only for a moment may show in one of them; a busy process shows
// in every one).
int ThisMachine::running_tasks() {
  int fewest = running_tasks_now();
  for (int k = 1; k < 4 && fewest > 1; ++k) fewest = std::min(fewest, running_tasks_now());
  return fewest;
}

double ThisMachine::now_us() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string ThisMachine::start(int threads) {
  std::vector<pthread_t> probe;
  probe.reserve(static_cast<std::size_t>(threads - 1));
  // The stacks the runtime's threads will have, where the environment sets them.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (const std::size_t stack = runtime_stack_size([](const char* n) { return std::getenv(n); }); stack > 0)
    pthread_attr_setstacksize(&attr, stack);
  int err = 0;
  for (int k = 1; k < threads && err == 0; ++k) {
    pthread_t t;
    err = pthread_create(&t, &attr, idle, nullptr);
    if (err == 0) probe.push_back(t);
  }
  pthread_attr_destroy(&attr);
  for (pthread_t t : probe) pthread_join(t, nullptr);
  if (err != 0)
    return "Cannot start " + std::to_string(threads) + " threads (" + std::strerror(err) +
           "); the run goes on with one thread.";
  // The runtime creates its threads with the same (default) stack size in
  // the room the probe's leave.
#pragma omp parallel num_threads(threads)
  {
  }
  return {};
}

void TeamStarter::start(int threads) {
  if (const std::string message = machine_.start(threads); !message.empty()) {
    say_(message);
    return;
  }
  allowed_ = threads;
}

void TeamStarter::look(double now) {
  const int fitting = threads_for_load(full_, machine_.processors(), machine_.running_tasks());
  look_again_ = fitting == 1 && full_ > 1;
  if (fitting > 1) start(fitting);
  next_look_ = now + wait_;
  wait_ *= 2.0;
}

int TeamStarter::team(int wanted) {
  if (!decided_) {
    decided_ = true;
    full_ = std::min(std::max(1, machine_.max_threads()), kWidestTeam);
    if (!machine_.team_fixed())
      look(machine_.now_us());
    else if (full_ > 1)
      start(full_);
  } else if (look_again_) {
    if (const double now = machine_.now_us(); now >= next_look_) look(now);
  }
  return std::max(1, std::min(wanted, allowed_));
}

}  // namespace shf::cli
