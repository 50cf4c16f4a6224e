#pragma once
// The threads of a run of the programs.
#include <functional>
#include <string>

namespace shf::cli {

// The OpenMP runtime reads its wait policy once, when it is loaded: threads
// that wait for work spin unless OMP_WAIT_POLICY says "passive". Spinning
// teams collapse when another process wants the cores (a run then takes
// several times as long as on one thread); sleeping ones cost a wake-up of a
// few microseconds. When the environment does not choose, this sets
// OMP_WAIT_POLICY=passive and starts the program again in place (the same
// arguments, the same process); it returns only when the policy was chosen
// already or the program cannot be started again. The statically linked
// programs do not need it (src/cli/passive_waiting.cpp).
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
