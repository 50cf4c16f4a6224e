#include <malloc.h>

#include "cli/threads.hpp"

#include "cli/shf_app.hpp"

int main(int argc, char** argv) {
#ifndef SHF_STATIC_PROGRAM
  // (A statically linked program has set the policy before the runtime read it.)
  shf::cli::prefer_passive_waiting(argv);
#endif
  // The stages allocate and free their work arrays again and again; keep the
  // freed memory in the process.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // One heap for all threads: a thread's own heap would be fresh memory,
  // and fresh pages cost a fault each; the threads allocate little.
  mallopt(M_ARENA_MAX, 1);
  return shf::cli::main_shf(argc, argv);
}
