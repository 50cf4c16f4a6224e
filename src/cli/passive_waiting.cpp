// Linked into the statically linked programs only. There the OpenMP runtime
// reads its environment in a constructor of its own, after this one (a
// constructor with a priority runs before those without), so setting the
// wait policy here takes effect without starting the program again.
#include "cli/threads.hpp"

namespace {

__attribute__((constructor(101))) void passive_waiting_by_default() {
  // Only when the environment does not choose.
  shf::cli::choose_waiting_by_default();
}

}  // namespace
