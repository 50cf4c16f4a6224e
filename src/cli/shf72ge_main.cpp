#include "cli/program_start.hpp"
#include "cli/shf72ge.hpp"

int main(int argc, char** argv) {
  shf::cli::start_program(argv);
  return shf::cli::main_72ge(argc, argv);
}
