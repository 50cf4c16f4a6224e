/*
 * Hands the process's arguments to main_72ge and returns its status.
 */
#include "driver/run.hpp"

int main(int argc, char** argv) { return shf::main_72ge(argc, argv); }
