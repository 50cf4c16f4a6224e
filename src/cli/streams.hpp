#pragma once
// Standard output and standard error of the 72Ge program: progress lines,
// messages, and the lines of a stop, which reach standard error when
// standard output cannot take them.
#include <string>
#include <string_view>
#include <vector>

namespace shf::cli {

// Exit statuses: command-line refusals and the usage text end with 2, every
// other stop with 1, a normal end with 0.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFatal = 1;

// A stop of the program: its lines (as they stand) and its exit status.
struct Stop {
  std::vector<std::string> lines;
  int status = kExitFatal;
};

class Streams {
 public:
  // The start of either program: a closed pipe on standard output and a
  // write beyond the file-size limit become failed writes (reported with a
  // message) rather than signals, and closed standard descriptors are
  // opened on /dev/null. False when that cannot be done.
  bool prepare_process();

  // Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
  // no file the run opens can take their place; a closed standard output
  // counts as a failed one. False when /dev/null cannot be opened.
  bool open_closed_standard_streams();

  // Writes one line to standard output as it stands (a newline is appended).
  void line(std::string_view text);
  // One line of a stop or a refusal: to standard output, or to standard
  // error when standard output cannot take it (or has already failed), so
  // that a run never ends with a non-zero status without saying why.
  void stop_line(std::string_view text);
  // Whether any line for standard output has been lost so far (flushes it).
  bool standard_output_failed();
  // "Cannot write standard output" on standard error, once.
  void report_lost_standard_output();

 private:
  bool stdout_closed_ = false;
  bool lost_reported_ = false;
};

}  // namespace shf::cli
