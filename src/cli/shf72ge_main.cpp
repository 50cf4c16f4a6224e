#include <malloc.h>

#include "cli/threads.hpp"

#include "cli/shf72ge.hpp"

int main(int argc, char** argv) {
  shf::cli::prefer_passive_waiting(argv);
  // The stages allocate and free their work arrays again and again; keep the
  // freed memory in the process rather than handing it back to the system
  // and taking the page faults of getting it again.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return shf::cli::main_72ge(argc, argv);
}
