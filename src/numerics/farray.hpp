#pragma once
// Column-major arrays indexed from 1 (first index fastest), the layout every
// routine of the program agrees on.
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace shf {

// An allocator whose elements start uninitialised unless given a value: an
// array that is written in full before it is read need not be zeroed first
// (zeroing touches every page at once, on one thread).
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Tag: the elements are left unset (every one is written before it is read).
struct Unset {};

template <int Rank>
class FArray {
 public:
  FArray() { ext_.fill(0); }
  template <typename... Ext>
  explicit FArray(Ext... ext) : ext_{static_cast<int>(ext)...} {
    static_assert(sizeof...(Ext) == Rank, "wrong number of extents");
    data_.assign(count(), 0.0);
  }
  template <typename... Ext>
  FArray(Unset, Ext... ext) : ext_{static_cast<int>(ext)...} {
    static_assert(sizeof...(Ext) == Rank, "wrong number of extents");
    data_.resize(count());
  }

  template <typename... Idx>
  double& operator()(Idx... idx) {
    return data_[offset(idx...)];
  }
  template <typename... Idx>
  const double& operator()(Idx... idx) const {
    return data_[offset(idx...)];
  }

  int extent(int dim) const { return ext_[dim]; }  // dim counted from 0
  std::size_t size() const { return data_.size(); }
  double* data() { return data_.data(); }
  const double* data() const { return data_.data(); }
  void fill(double v) { data_.assign(data_.size(), v); }

 private:
  template <typename... Idx>
  std::size_t offset(Idx... idx) const {
    static_assert(sizeof...(Idx) == Rank, "wrong number of indices");
    return offset_in(std::make_index_sequence<Rank>{}, idx...);
  }
  // sum over d of (idx_d - 1) * (ext_0 ... ext_{d-1}), written out for each
  // d (a loop over the extents is not unrolled by the compiler, and the
  // index arithmetic then costs more than the work in the loops around it).
  template <std::size_t... D, typename... Idx>
  std::size_t offset_in(std::index_sequence<D...>, Idx... idx) const {
    std::size_t off = 0, stride = 1;
    ((off += static_cast<std::size_t>(static_cast<int>(idx) - 1) * stride,
      stride *= static_cast<std::size_t>(ext_[D])),
     ...);
    return off;
  }

  std::size_t count() const {
    std::size_t n = 1;
    for (int e : ext_) n *= static_cast<std::size_t>(e > 0 ? e : 0);
    return n;
  }

  std::array<int, Rank> ext_;
  std::vector<double, DefaultInitAllocator<double>> data_;
};

using Array1 = FArray<1>;
using Array2 = FArray<2>;
using Array3 = FArray<3>;
using Array4 = FArray<4>;

// Matrix block `to` of an (n, n, channels) array set to block `from`.
inline void copy_block(Array3& a, int n, int from, int to) {
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) a(r, c, to) = a(r, c, from);
}
using Array5 = FArray<5>;

}  // namespace shf
