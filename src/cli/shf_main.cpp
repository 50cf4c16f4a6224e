#include "cli/program_start.hpp"
#include "cli/shf_app.hpp"

int main(int argc, char** argv) {
  shf::cli::start_program(argv);
  return shf::cli::main_shf(argc, argv);
}
