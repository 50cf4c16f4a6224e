#pragma once
// The threads of a run of the programs.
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
// spins (start_threads); a team the environment fixes sleeps at once.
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

// Starts the threads of the run's widest team at once, while nothing else
// has taken memory yet: the OpenMP runtime ends the process when it cannot
// create a thread in the middle of the run (under a memory limit, each
// thread's stack takes several megabytes of address space). When they cannot
// be created, the run goes on with one thread (the same results): the
// returned message says so; otherwise it is empty.
// Unless OMP_NUM_THREADS is set, the team is first narrowed to the cores
// that the processes running at this moment leave free.
std::string start_threads();

// For the programs' Observer::starting_team: at the first call (started
// still false) the threads are started, a message of start_threads handed to
// say; then the team the runtime allows.
int team_with_started_threads(bool& started, int wanted, const std::function<void(const std::string&)>& say);

// Threads for a run that wants `wanted` on `processors` cores while
// `running` tasks run (this one included; 0: not known): at least one, and
// no more than the cores the others leave free.
int threads_for_load(int wanted, int processors, int running);

}  // namespace shf::cli
