#pragma once
// Team sizes of the parallel regions: the sizes the design names (8 over the
// quadrature nodes, 2 x 4 over isospins and channels), never more threads
// than the OpenMP thread limit (the number of processors unless
// OMP_NUM_THREADS says otherwise), and a single thread for a region whose
// work would not pay for waking another one. Every thread writes only its
// own entries, so the results do not depend on the team sizes.

namespace shf {

// Work of a region, counted in inner-loop terms (a term is a few floating-point
// operations). Measured on the 2-core machine, a region of less than this
// runs faster on the calling thread alone (waking a thread and waiting for it
// costs more than it saves): the basis-stage regions at ndim up to about 12.
inline constexpr double kParallelWork = 2.0e6;

// Replaces kParallelWork (tests use 0 to run every region on a full team).
void set_min_parallel_work(double work);

// Threads for a flat region of at most `wanted` threads doing `work` terms.
int team_size(int wanted, double work = kParallelWork);
// Threads for an inner region of at most `wanted` threads opened by each of
// `outer` threads of an enclosing region.
int inner_team_size(int wanted, int outer, double work = kParallelWork);
// Allows two levels of nested parallel regions.
void enable_nesting();

// Widest team the run opens (8 node threads, or 2 isospins x 4 channels).
inline constexpr int kMaxTeam = 8;

// Starts the threads of the run's widest team at once, while nothing else
// has taken memory yet: the OpenMP runtime ends the process when it cannot
// create a thread in the middle of the run (under a memory limit, each
// thread's stack takes several megabytes of address space). When they cannot
// be created, the run goes on with one thread (the same results) and says so.
void start_threads();

}  // namespace shf
