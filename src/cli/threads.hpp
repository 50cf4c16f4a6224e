#pragma once
// The threads of a run of the programs.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace shf::cli {

// The OpenMP runtime reads its wait policy once, when it is loaded: threads
// that wait for work spin unless OMP_WAIT_POLICY says "passive". Spinning
// teams collapse when another process wants the cores (a run then takes
// several times as long as on one thread); sleeping ones pay a wake-up at
// every region (tens of microseconds on a virtual machine, where the other
// processor has to be woken as well).
// The environment entries the programs add when the environment does not
// choose: OMP_WAIT_POLICY=passive, and unless OMP_NUM_THREADS or
// GOMP_SPINCOUNT is set a short spin before sleeping (GOMP_SPINCOUNT=10000,
// some 100 microseconds: the gap between the regions of an iteration), so
// that a team going from one region to the next is not put to sleep. With
// OMP_NUM_THREADS unset, a run on a busy machine takes one thread and never
// spins (TeamStarter); a team the environment fixes sleeps at once.
// `get` reads one entry (nullptr: not set).
std::vector<std::pair<std::string, std::string>> waiting_defaults(const std::function<const char*(const char*)>& get);
// Adds them to this process's environment.
void choose_waiting_by_default();

// When the environment does not choose the policy, this adds the entries
// above and starts the program again in place (the same arguments, the same
// process); it returns only when the policy was chosen already or the program
// cannot be started again. The statically linked programs do not need it
// (src/cli/passive_waiting.cpp).
void prefer_passive_waiting(char** argv);

// The stack size [bytes] the OpenMP runtime gives its threads when the
// environment chooses one (OMP_STACKSIZE, else GOMP_STACKSIZE: a number with
// an optional unit B, K, M or G, K when none); 0 when it does not (the
// threads then take the system's default, as pthread_create's).
std::size_t runtime_stack_size(const std::function<const char*(const char*)>& get);

// What the team decisions of a run read from the machine and do to it (a
// test hands in a scripted one).
class Machine {
 public:
  virtual ~Machine() = default;
  virtual int max_threads() = 0;    // the OpenMP thread limit
  virtual bool team_fixed() = 0;    // OMP_NUM_THREADS chooses the team
  virtual int processors() = 0;
  virtual int running_tasks() = 0;  // this thread included; 0: not known
  virtual double now_us() = 0;      // a steady clock
  // Starts the runtime's threads for a team of `threads` (> 1): empty, or
  // why they cannot be had.
  virtual std::string start(int threads) = 0;
};

// This process on this machine: the load is the number of running tasks
// the kernel counts (the fewest of a few readings in a row of
// /proc/loadavg); the threads are first tried with threads of our own,
// which can fail without ending the process (the OpenMP runtime ends the
// process when it cannot create a thread in the middle of the run: under a
// memory limit each thread's stack takes megabytes of address space).
class ThisMachine final : public Machine {
 public:
  int max_threads() override;
  bool team_fixed() override;
  int processors() override;
  int running_tasks() override;
  double now_us() override;
  std::string start(int threads) override;
};

// The teams of one run, for Observer::starting_team. The threads start at
// the first region that wants a team (a run without long regions starts
// none), then stay. Unless OMP_NUM_THREADS is set, the team is narrowed to
// the cores that the tasks running at that moment leave free. A task that
// runs for a moment, such as the shell or the script that has just started
// this run and has not gone back to waiting for it, would otherwise leave a
// run on an idle machine with one thread: a run narrowed to one thread
// looks at the load again before later regions, 1 ms after the first look
// and then after twice the previous wait (a run beside a busy process reads
// the load a few times and stays on one thread). When threads cannot be
// started, the run goes on with one thread and `say` is told so.
class TeamStarter {
 public:
  TeamStarter(Machine& machine, std::function<void(const std::string&)> say)
      : machine_(machine), say_(std::move(say)) {}
  // Threads for a region that wants `wanted` (> 1): at least one.
  int team(int wanted);

 private:
  static constexpr double kFirstWaitUs = 1000.0;
  void start(int threads);
  // Reads the load and starts the team it leaves room for; a run it leaves
  // on one thread looks again after the next wait.
  void look(double now);
  Machine& machine_;
  std::function<void(const std::string&)> say_;
  bool decided_ = false;
  int full_ = 1;     // the widest team the run may have
  int allowed_ = 1;  // the team it has now
  bool look_again_ = false;
  double next_look_ = 0.0, wait_ = kFirstWaitUs;
};

// Threads for a run that wants `wanted` on `processors` cores while
// `running` tasks run (this one included; 0: not known): at least one, and
// no more than the cores the others leave free.
int threads_for_load(int wanted, int processors, int running);

}  // namespace shf::cli
