// The programs' team size under load: never more threads than the cores
// other running work leaves free, never fewer than one.
#include <gtest/gtest.h>

#include "cli/threads.hpp"

namespace shf::cli {
namespace {

TEST(ThreadsForLoad, LeaveTheCoresOtherWorkHolds) {
  struct Case {
    int wanted, processors, running, expected;
  };
  const Case cases[] = {
      {2, 2, 1, 2},   // idle machine: only this thread runs
      {2, 2, 2, 1},   // one busy process on two cores
      {2, 2, 5, 1},   // overloaded: still one
      {8, 8, 3, 6},   // two others on eight cores
      {4, 8, 1, 4},   // never more than wanted
      {2, 2, 0, 2},   // load not known
      {1, 1, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(threads_for_load(c.wanted, c.processors, c.running), c.expected)
        << c.wanted << " wanted, " << c.processors << " processors, " << c.running << " running";
}

}  // namespace
}  // namespace shf::cli
