#pragma once
// Several independent computations in the lanes of one vector: each lane
// undergoes exactly the operations one double would, in the same order (the
// build never contracts or reorders them), so a lane's bits are those of
// the scalar computation. Two lanes fill one register of the baseline
// instruction set, which the compiler handles without detours through
// memory. Across the library's interfaces lanes are passed by reference; a
// value inside a file (functions without linkage) is fine, and the
// compiler's note on the calling convention of vectors is not wanted.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace shf {

inline constexpr int kLanes = 2;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

// Four lanes: only inside functions compiled for 256-bit registers.
using Lanes4 = double __attribute__((vector_size(4 * sizeof(double))));

// The widest lanes this processor computes in registers: 4 with the 256-bit
// instructions, else 2. Kernels that have a four-lane form compile it for
// those instructions alone (a function attribute, never the whole build)
// and choose it at run time.
inline int widest_lanes() { return __builtin_cpu_supports("avx2") ? 4 : 2; }

}  // namespace shf
