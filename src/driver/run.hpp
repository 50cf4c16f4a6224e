#pragma once
// The program's entry: command line, files, the two iteration stages and the
// result tables.

namespace shf {

int main_72ge(int argc, char** argv);

}  // namespace shf
