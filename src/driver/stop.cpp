#include "driver/stop.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "format/fortran_format.hpp"

namespace shf {

namespace {
std::mutex& stop_mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::FILE*>& outputs() {
  static std::vector<std::FILE*> v;
  return v;
}
std::mutex& out_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void print_line(std::string_view line) {
  std::string s(line);
  s.push_back('\n');
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

void print_message(std::string_view text) {
  std::string s(" ");
  s.append(text);
  print_line(s);
}

// The first thread to stop ends the process; any other one waits in the
// lock until the process is gone, so its message never mixes in.
[[noreturn]] static void end_process(int status) {
  {
    std::lock_guard<std::mutex> g(out_mutex());
    for (std::FILE* f : outputs()) std::fflush(f);
  }
  std::fflush(stdout);
  std::_Exit(status);
}

void fatal_stop(int status) {
  stop_mutex().lock();
  end_process(status);
}

void fatal_message(std::string_view text, int status) {
  stop_mutex().lock();
  print_message(text);
  end_process(status);
}

void fatal_line(const fmt::FreeLine& line, int status) {
  stop_mutex().lock();
  print_line(line.str());
  end_process(status);
}

void register_output(std::FILE* f) {
  std::lock_guard<std::mutex> g(out_mutex());
  outputs().push_back(f);
}

void unregister_output(std::FILE* f) {
  std::lock_guard<std::mutex> g(out_mutex());
  auto& v = outputs();
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (*it == f) {
      v.erase(it);
      break;
    }
  }
}

}  // namespace shf
