// The programs' team size under load: never more threads than the cores
// other running work leaves free, never fewer than one; and how their
// waiting threads wait.
#include <gtest/gtest.h>

#include <functional>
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

// The stack size of the runtime's threads as the runtime reads the
// environment, so that the threads tried first are as large as its own.
TEST(RuntimeStackSize, ReadAsTheRuntimeReadsIt) {
  struct Case {
    std::map<std::string, std::string> env;
    std::size_t bytes;
  };
  const Case cases[] = {
      {{}, 0},
      {{{"OMP_STACKSIZE", "64M"}}, 64u << 20},
      {{{"OMP_STACKSIZE", " 512 "}}, 512u << 10},
      {{{"OMP_STACKSIZE", "2g"}}, std::size_t{2} << 30},
      {{{"OMP_STACKSIZE", "100000 B"}}, 100000},
      {{{"OMP_STACKSIZE", "8k"}, {"GOMP_STACKSIZE", "1M"}}, 8u << 10},
      {{{"OMP_STACKSIZE", "lots"}, {"GOMP_STACKSIZE", "1M"}}, 1u << 20},
      {{{"OMP_STACKSIZE", "4 MB"}}, 0},
      {{{"OMP_STACKSIZE", "-4M"}}, 0},
      {{{"OMP_STACKSIZE", "99999999999999999999999"}}, 0},
  };
  for (const Case& c : cases) {
    const auto get = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(runtime_stack_size(get), c.bytes) << (c.env.empty() ? "" : c.env.begin()->second);
  }
}

// A machine whose load follows a script over time; the clock moves only
// when the test says so.
class ScriptedMachine final : public Machine {
 public:
  int threads = 2, cores = 2;
  bool fixed = false;
  std::string refusal;                 // what start() answers
  std::function<int(double)> running;  // tasks running at a time [us]
  double clock = 0.0;
  int readings = 0;
  std::vector<int> started;            // the teams start() was asked for

  int max_threads() override { return threads; }
  bool team_fixed() override { return fixed; }
  int processors() override { return cores; }
  int running_tasks() override {
    ++readings;
    return running(clock);
  }
  double now_us() override { return clock; }
  std::string start(int n) override {
    started.push_back(n);
    return refusal;
  }
};

// A run asking for a team of two every 100 us for `length` us: the team
// each region got.
std::vector<int> teams_of_run(ScriptedMachine& m, std::vector<std::string>& said, double length = 60000.0) {
  TeamStarter teams(m, [&](const std::string& s) { said.push_back(s); });
  std::vector<int> got;
  for (m.clock = 0.0; m.clock < length; m.clock += 100.0) got.push_back(teams.team(2));
  return got;
}

// Over a run of 60 ms with a region every 100 us, on two cores: the first
// region that gets two threads (-1: none; every region before it gets one,
// every later one two), how often the load was read, which teams were
// started, for loads that change over the run.
TEST(TeamStarter, TeamFollowsTheLoadItSees) {
  struct Case {
    const char* what;
    bool fixed;
    std::function<int(double)> running;
    int first_with_two;
    int readings;
    std::vector<int> started;
  };
  const Case cases[] = {
      // Idle: the team starts at the first region; the load is read once.
      {"idle", false, [](double) { return 1; }, 0, 1, {2}},
      // The script that started the run is still running at the first
      // region: the second core is taken at the look after 1 ms.
      {"momentary task", false, [](double t) { return t < 700.0 ? 2 : 1; }, 10, 2, {2}},
      // A busy process: one thread throughout, the load read at 0, 1, 3, 7,
      // 15 and 31 ms (waits doubling), not at every region.
      {"busy", false, [](double) { return 2; }, -1, 6, {}},
      // A busy process that ends at 10 ms frees the core at the look at 15 ms.
      {"busy, then idle", false, [](double t) { return t < 10000.0 ? 2 : 1; }, 150, 5, {2}},
      // OMP_NUM_THREADS set: the load is not read.
      {"fixed team", true, [](double) { return 5; }, 0, 0, {2}},
  };
  for (const Case& c : cases) {
    ScriptedMachine m;
    m.fixed = c.fixed;
    m.running = c.running;
    std::vector<std::string> said;
    const std::vector<int> teams = teams_of_run(m, said);
    ASSERT_EQ(teams.size(), 600u);
    const std::size_t first = c.first_with_two < 0 ? teams.size() : static_cast<std::size_t>(c.first_with_two);
    for (std::size_t k = 0; k < teams.size(); ++k)
      ASSERT_EQ(teams[k], k < first ? 1 : 2) << c.what << ", region " << k;
    EXPECT_EQ(m.readings, c.readings) << c.what;
    EXPECT_EQ(m.started, c.started) << c.what;
    EXPECT_TRUE(said.empty()) << c.what;
  }
}

// Threads that cannot be created: one thread, said once, never tried again;
// also when the first look was narrowed and a later one would widen.
TEST(TeamStarter, RefusedThreadsLeaveOneThreadAndSaySo) {
  for (const bool busy_first : {false, true}) {
    ScriptedMachine m;
    m.refusal = "Cannot start 2 threads (Resource temporarily unavailable); the run goes on with one thread.";
    m.running = [busy_first](double t) { return busy_first && t < 500.0 ? 2 : 1; };
    std::vector<std::string> said;
    const std::vector<int> teams = teams_of_run(m, said);
    EXPECT_EQ(teams, std::vector<int>(teams.size(), 1)) << busy_first;
    EXPECT_EQ(m.started, std::vector<int>{2}) << busy_first;
    EXPECT_EQ(said, std::vector<std::string>{m.refusal}) << busy_first;
  }
}

// Many cores: the team is narrowed to what the others leave and stays so; a
// region wanting fewer gets fewer; one thread in all never starts a team.
TEST(TeamStarter, NarrowedTeamsAndSmallRequests) {
  ScriptedMachine m;
  m.threads = 8;
  m.cores = 8;
  m.running = [](double) { return 4; };
  TeamStarter teams(m, [](const std::string&) {});
  EXPECT_EQ(teams.team(8), 5);
  m.clock = 50000.0;
  EXPECT_EQ(teams.team(8), 5);
  EXPECT_EQ(teams.team(3), 3);
  EXPECT_EQ(m.started, std::vector<int>{5});
  EXPECT_EQ(m.readings, 1);

  ScriptedMachine single;
  single.threads = 1;
  single.running = [](double) { return 1; };
  TeamStarter one(single, [](const std::string&) {});
  EXPECT_EQ(one.team(2), 1);
  EXPECT_TRUE(single.started.empty());
}

}  // namespace
}  // namespace shf::cli
