// consumer NUCLEUS: the ground state of the nucleus with the library's
// defaults (SLy4, the grid calculation with mixed pairing); prints the
// nucleus, the total energy in full and whether the calculation converged.
#include <cstdio>
#include <exception>

#include "engine/engine.hpp"

int main(int argc, char** argv) {
  try {
    shf::Settings s;
    s.nucleus = shf::nucleus_named(argc > 1 ? argv[1] : "16O");
    const shf::Result r = shf::run(s);
    std::printf("%s %.17g %s\n", r.nucleus.name.c_str(), r.total(), r.converged() ? "converged" : "not-converged");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
}
