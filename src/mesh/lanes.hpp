#pragma once
// Several independent computations in the lanes of one vector: each lane
// undergoes exactly the operations one double would, in the same order (the
// build never contracts or reorders them), so a lane's bits are those of
// the scalar computation.
namespace shf {

inline constexpr int kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

}  // namespace shf
