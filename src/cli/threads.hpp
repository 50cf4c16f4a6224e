#pragma once
// The threads of a run of the programs.
#include <string>

namespace shf::cli {

// Starts the threads of the run's widest team at once, while nothing else
// has taken memory yet: the OpenMP runtime ends the process when it cannot
// create a thread in the middle of the run (under a memory limit, each
// thread's stack takes several megabytes of address space). When they cannot
// be created, the run goes on with one thread (the same results): the
// returned message says so; otherwise it is empty.
std::string start_threads();

}  // namespace shf::cli
