// The program's global allocation functions. They allocate as the library's
// own do, but a failure is handed to allocation_failed: a thread of a
// parallel region cannot let std::bad_alloc escape the region (the runtime
// would abort the process), so every failed allocation, wherever it happens,
// ends the run with "Error allocating N bytes" and status 1.
#include <cstdlib>
#include <new>

#include "driver/stop.hpp"

namespace {
void* allocate(std::size_t bytes) {
  if (void* p = std::malloc(bytes != 0 ? bytes : 1)) return p;
  shf::allocation_failed(bytes);
}
}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes != 0 ? bytes : 1); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes != 0 ? bytes : 1); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
