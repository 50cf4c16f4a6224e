// Work units of a parallel region: failures and warnings come out in unit
// order, whatever order the threads finish in.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>

#include "numerics/parallel.hpp"

namespace shf {
namespace {

// Four units on four threads that finish 3, 2, 1, 0; units 1 and 3 fail.
// The warnings of units 0 and 1 come out, then unit 1's failure.
TEST(WorkUnits, ReportTheFirstFailureInUnitOrder) {
  omp_set_num_threads(4);
  for (int failing_kind = 0; failing_kind < 2; ++failing_kind) {
    WorkUnits units(4);
    std::atomic<int> done{4};
#pragma omp parallel for num_threads(4) schedule(static, 1)
    for (int k = 0; k < 4; ++k) {
      while (done.load() != k + 1) std::this_thread::yield();
      units.run(k, [&](Warnings& w) {
        w.push_back(MessageLine::plain("unit " + std::to_string(k)));
        if (k == 3) throw Error(ErrorKind::NoConvergence, "three stops");
        if (k == 1) {
          if (failing_kind == 0) throw Error(ErrorKind::IntegrationFailed, "one stops");
          throw std::bad_alloc();
        }
      });
      done = k;
    }
    Warnings out;
    if (failing_kind == 0) {
      try {
        units.finish(&out);
        FAIL() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::IntegrationFailed);
        EXPECT_STREQ(e.what(), "one stops");
      }
    } else {
      EXPECT_THROW(units.finish(&out), std::bad_alloc);
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(plain_text({out[0], out[1]}), "unit 0\nunit 1");
  }
  omp_set_num_threads(omp_get_num_procs());
}

TEST(WorkUnits, WithoutFailuresFinishPassesEveryWarningOn) {
  WorkUnits units(3);
  parallel_for(3, 3, [&](int) {});
  for (int k = 2; k >= 0; --k) units.run(k, [&](Warnings& w) { w.push_back(MessageLine::plain(std::to_string(k))); });
  Warnings out;
  units.finish(&out);
  EXPECT_EQ(plain_text(out), "0\n1\n2");
}

TEST(ThreadPolicy, TeamsFollowTheWorkAndTheLimits) {
  omp_set_num_threads(4);
  const ThreadPolicy any{0, 100.0, {}, {}}, two{2, 100.0, {}, {}};
  EXPECT_EQ(any.team(8, 99.0), 1);   // too little work
  EXPECT_EQ(any.team(8, 100.0), 4);  // the OpenMP limit
  EXPECT_EQ(any.team(3, 1e9), 3);    // as many as asked for
  EXPECT_EQ(two.team(8, 1e9), 2);    // the policy's own limit
  EXPECT_EQ(any.inner_team(4, 2, 1e9), 2);
  omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
}  // namespace shf
