#pragma once
// Several independent computations in the lanes of one vector: each lane
// undergoes exactly the operations one double would, in the same order (the
// build never contracts or reorders them), so a lane's bits are those of
// the scalar computation. Two lanes fill one register of the baseline
// instruction set, which the compiler handles without detours through
// memory.
//
// Wider lanes live in translation units of their own, compiled for their
// instructions alone (src/*/lanes_avx2.cpp for four lanes,
// src/*/lanes_avx512.cpp for eight; CMakeLists.txt gives them the flag):
// each kernel is written once as a template in a header whose definitions
// have internal linkage, so every unit keeps its own copy built with its
// own instructions, and the units are entered through functions that take
// plain arrays and references, never a vector by value (whose calling
// convention differs between instruction sets). The code that calls them
// chooses them at run time.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace shf {

inline constexpr int kLanes = 2;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

// Four lanes: only inside code compiled for 256-bit registers; eight: only
// inside code compiled for 512-bit ones.
using Lanes4 = double __attribute__((vector_size(4 * sizeof(double))));
using Lanes8 = double __attribute__((vector_size(8 * sizeof(double))));

// The widest lanes this processor computes in registers: 8 with the 512-bit
// instructions, 4 with the 256-bit ones, else 2. Most kernels stop at four.
inline int widest_lanes() {
  if (__builtin_cpu_supports("avx512f")) return 8;
  return __builtin_cpu_supports("avx2") ? 4 : 2;
}

// Storage of lane vectors on a boundary of their own size (the standard
// allocator does not promise more than 16 bytes for a template argument
// whose alignment comes from an attribute). Sizing does not clear the
// vectors: their users write every element before they read it.
template <class V>
struct LaneAllocator {
  using value_type = V;
  LaneAllocator() = default;
  template <class U>
  LaneAllocator(const LaneAllocator<U>&) {}
  V* allocate(std::size_t n) { return static_cast<V*>(::operator new(n * sizeof(V), std::align_val_t(sizeof(V)))); }
  void deallocate(V* p, std::size_t) { ::operator delete(p, std::align_val_t(sizeof(V))); }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const LaneAllocator&, const LaneAllocator&) { return true; }
};
template <class V>
using LaneVector = std::vector<V, LaneAllocator<V>>;

}  // namespace shf
