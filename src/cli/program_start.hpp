#pragma once
// What both programs do first in main(), before anything else runs.
#include <malloc.h>

#include "cli/threads.hpp"

namespace shf::cli {

inline void start_program(char** argv) {
#ifndef SHF_STATIC_PROGRAM
  // (A statically linked program has set the policy before the runtime read it.)
  prefer_passive_waiting(argv);
#else
  (void)argv;
#endif
  // The stages allocate and free their work arrays again and again; keep the
  // freed memory in the process rather than handing it back to the system
  // and taking the page faults of getting it again.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // One heap for all threads: a thread's own heap would be fresh memory,
  // and fresh pages cost a fault each; the threads allocate little.
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace shf::cli
