#include "cli/run_log.hpp"

#include "cli/command_line.hpp"
#include "format/fortran_format.hpp"

namespace shf::cli {

std::string log_line(int counter, double ehf, double er) {
  return fmt::i(4, counter) + "  " + fmt::f(15, 8, ehf) + "  " + fmt::f(15, 8, er) + "  " +
         fmt::f(15, 8, ehf + er);
}

void write_log(OutputFile& log, int counter, double ehf, double er) { log.line(log_line(counter, ehf, er)); }

std::string timestamp_line(const std::string& message, const std::tm& t) {
  auto zero_first = [](std::string s) {
    if (s[0] == ' ') s[0] = '0';
    return s;
  };
  const std::string time = zero_first(fmt::i(2, t.tm_hour)) + ":" + zero_first(fmt::i(2, t.tm_min)) + ":" +
                           zero_first(fmt::i(2, t.tm_sec)) + " " + fmt::i(2, t.tm_mon + 1) + "/" +
                           zero_first(fmt::i(2, t.tm_mday));
  return fit(message, 30) + time;
}

std::string timestamp(const std::string& message) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return timestamp_line(message, t);
}

}  // namespace shf::cli
