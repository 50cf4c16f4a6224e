#pragma once
// The heap of a run, made ready before the calculation touches it.
#include <cstddef>

#include "engine/settings.hpp"

namespace shf::cli {

// Bytes the run of these settings is expected to allocate at its peak (an
// estimate from its array sizes, at most 32 MB; 0 for settings that do not
// name a nucleus of the table or whose sizes overflow).
std::size_t expected_heap_bytes(const Settings& s);

// A fresh page of the heap costs a page fault at its first touch (several
// microseconds each on a virtual machine: a millisecond or more for a run
// of a few megabytes); the kernel fills a whole range in one call for a
// fraction of that. This grows the heap by `bytes` and has the pages filled
// at once, then hands them back to the allocator, which keeps them (the
// programs never give memory back to the system); from 4 MB on, the range
// asks for 2 MB pages. Nothing happens when the memory is not there or the
// kernel cannot do it.
void prefault_heap(std::size_t bytes);

}  // namespace shf::cli
