#pragma once
// The seven command-line arguments: checking, the Coulomb tag, the run name
// and the two output file names.
#include <optional>
#include <string>
#include <vector>

namespace shf::cli {

struct RunSettings {
  std::string force;     // 20 characters, blank-padded
  int coulomb = 0;       // Coulomb switch
  int exchange = 0;      // Coulomb-exchange switch
  int ndim = 0;          // oscillator states per channel
  double b = 0.0;        // oscillator length [fm]
  int n = 0;             // oscillator-basis iterations
  int m = 0;             // coordinate-space iterations
  std::string tag;       // "_Clmb-Off", "_Clmb-On_" or "_Clmb-Dir"
  std::string run_name;  // without trailing blanks
  std::string result_file;
  std::string log_file;
};

// A refusal: the lines to write and the exit status.
struct Refusal {
  std::vector<std::string> stdout_lines;
  int status = 0;
};

// The two usage lines, each 120 characters.
std::vector<std::string> usage_lines();

// Reads a 5-character numeric field; nullopt when it is not a number.
std::optional<int> read_integer_field(const std::string& field);
std::optional<double> read_real_field(const std::string& field);

// Cuts or blank-pads a text to exactly n characters.
std::string fit(const std::string& s, std::size_t n);
// Removes trailing blanks.
std::string trim_right(const std::string& s);

// The two-character digit fields of the run name.
std::string b_digits(double b);
std::string count_digits(int v);  // blanks replaced by '0'

// Checks the arguments (args excludes the program name) and builds the names.
// The force name is not looked up here.
std::optional<RunSettings> parse_command_line(const std::vector<std::string>& args, Refusal& refusal);

}  // namespace shf::cli
