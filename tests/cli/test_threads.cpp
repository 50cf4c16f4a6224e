// The programs' team size under load: never more threads than the cores
// other running work leaves free, never fewer than one; and how their
// waiting threads wait.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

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

// What the programs add to an environment: a passive policy unless one is
// chosen, and the short spin only where the team is not fixed and no spin
// count is chosen.
TEST(WaitingDefaults, OnlyWhatTheEnvironmentLeavesOpen) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::map<std::string, std::string> env;
    Entries expected;
  };
  const Entries both = {{"OMP_WAIT_POLICY", "passive"}, {"GOMP_SPINCOUNT", "10000"}};
  const Entries policy_only = {{"OMP_WAIT_POLICY", "passive"}};
  const Case cases[] = {
      {{}, both},
      {{{"OMP_WAIT_POLICY", "active"}}, {}},
      {{{"OMP_WAIT_POLICY", "passive"}}, {}},
      {{{"OMP_NUM_THREADS", "2"}}, policy_only},
      {{{"GOMP_SPINCOUNT", "0"}}, policy_only},
      {{{"OMP_NUM_THREADS", "1"}, {"GOMP_SPINCOUNT", "5"}}, policy_only},
      {{{"OMP_PROC_BIND", "true"}}, both},
  };
  for (const Case& c : cases) {
    const auto get = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(waiting_defaults(get), c.expected) << c.env.size() << " entries set";
  }
}

}  // namespace
}  // namespace shf::cli
