#pragma once
// The energy lines of the log and the progress lines on standard output.
#include <ctime>
#include <string>

#include "cli/output_file.hpp"

namespace shf::cli {

// "(i4,a,f15.8,a,f15.8,a,f15.8)": counter, Ehf, Er, Ehf + Er.
std::string log_line(int counter, double ehf, double er);
void write_log(OutputFile& log, int counter, double ehf, double er);

// The message cut or padded to 30 characters, then "hh:mm:ss mm/dd" of the
// given local time (month not zero-filled).
std::string timestamp_line(const std::string& message, const std::tm& t);
// The progress line with the current local time.
std::string timestamp(const std::string& message);

}  // namespace shf::cli
