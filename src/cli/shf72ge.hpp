#pragma once
// The 72Ge program: seven arguments, the result file and log of the run, and
// progress lines on standard output. Returns the exit status.

namespace shf::cli {

int main_72ge(int argc, char** argv);

}  // namespace shf::cli
