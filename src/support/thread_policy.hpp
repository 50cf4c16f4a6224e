#pragma once
// Team sizes of the parallel regions of a calculation. Every thread writes
// only its own results, so the numbers never depend on the team sizes.

#include <functional>

#include "support/stop_check.hpp"

namespace shf {

// Widest team a region asks for (8 over quadrature nodes, 2 x 7 channels).
inline constexpr int kWidestTeam = 8;

struct ThreadPolicy {
  // Most threads of a region; 0: the OpenMP thread limit of the calling
  // thread (the number of processors unless OMP_NUM_THREADS says otherwise).
  int max_threads = 0;
  // Work of a region, counted in inner-loop terms (a term is a few
  // floating-point operations), below which it runs on the calling thread.
  // Waking a sleeping thread of a fresh process costs up to a few hundred
  // microseconds on the 2-core virtual machine (the other processor has to
  // be woken as well): shorter regions made whole runs slower, not faster.
  // Measured: 5e4 and 4e5 slow the standard 72Ge run (its node sums, 5.2e5,
  // are too short), 1e6 slows 208Pb at its defaults (eigensolver and
  // kinetic matrix, 5.8e5 to 9e5, left on one thread); 5.5e5 gains in both.
  double min_work = 5.5e5;
  // Asked, with the team's size, before every region that would run on more
  // than one thread; returns how many it may use (at least 1). A front end
  // that starts the runtime's threads itself does so at the first call, so
  // a run that never needs a team never starts one. Empty: no limit.
  std::function<int(int)> start_team;
  // Asked at the start of every work unit of the long steps (whatever the
  // team): a run told to stop ends with Error(Cancelled) after the region.
  StopCheck stop;

  // Threads for a flat region of at most `wanted` threads doing `work` terms.
  int team(int wanted, double work) const;
  // Threads for an inner region of at most `wanted` threads opened by each
  // of `outer` threads of an enclosing region.
  int inner_team(int wanted, int outer, double work) const;
};

}  // namespace shf
