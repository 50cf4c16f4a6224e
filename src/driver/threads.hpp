#pragma once
// Team sizes of the parallel regions: the sizes the design names (8 over the
// quadrature nodes, 2 x 4 over isospins and channels), never more threads
// than the OpenMP thread limit (the number of processors unless
// OMP_NUM_THREADS says otherwise). Every thread writes only its own entries,
// so the results do not depend on the team sizes.

namespace shf {

// Threads for a flat region of at most `wanted` threads.
int team_size(int wanted);
// Threads for an inner region of at most `wanted` threads opened by each of
// `outer` threads of an enclosing region.
int inner_team_size(int wanted, int outer);
// Allows two levels of nested parallel regions.
void enable_nesting();

}  // namespace shf
