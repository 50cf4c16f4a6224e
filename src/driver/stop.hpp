#pragma once
// Messages on standard output and the run's fatal stop.
#include <cstdio>
#include <string_view>

namespace shf {

// Exit statuses: command-line refusals and the usage text end with 2, every
// other fatal stop with 1, a normal end with 0.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFatal = 1;

namespace fmt {
class FreeLine;
}

// Writes one line to standard output as it stands (a newline is appended).
void print_line(std::string_view line);

// Writes a message without values: one blank, then the text.
void print_message(std::string_view text);

// Ends the process at once with the given status. Output files registered
// with register_output are flushed first, so what was written stays.
[[noreturn]] void fatal_stop(int status = kExitFatal);

// A message (one blank, then the text) followed by a fatal stop.
[[noreturn]] void fatal_message(std::string_view text, int status = kExitFatal);

// A free-format line followed by a fatal stop.
[[noreturn]] void fatal_line(const fmt::FreeLine& line, int status = kExitFatal);

// Output files kept by a fatal stop (flushed before the process ends).
void register_output(std::FILE* f);
void unregister_output(std::FILE* f);

}  // namespace shf
