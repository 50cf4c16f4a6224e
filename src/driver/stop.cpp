#include "driver/stop.hpp"

#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// Standard output was closed when the run started (and now goes to
// /dev/null); "Cannot write standard output" has been written.
std::atomic<bool> stdout_closed{false};
std::atomic<bool> lost_reported{false};

// The work unit of HeldMessages whose lines this thread holds, and the
// parallel-region level it runs at: a nested region opened inside the unit
// does not hold (its threads cannot pass an exception out of it).
thread_local HeldMessages::Unit* held = nullptr;
thread_local int held_level = -1;
thread_local std::size_t last_failed_bytes = 0;

HeldMessages::Unit* holding() {
  if (held == nullptr || omp_get_level() != held_level) return nullptr;
  return held;
}

bool write_part(std::FILE* f, std::string_view s) {
  return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
}

bool write_line(std::FILE* f, std::string_view a, std::string_view b) {
  return write_part(f, a) && write_part(f, b) && std::fputc('\n', f) != EOF && std::fflush(f) == 0;
}

// One line of a stop, a + b, without taking memory.
void emit_stop_line(std::string_view a, std::string_view b) {
  if (!stdout_closed && !std::ferror(stdout) && write_line(stdout, a, b)) return;
  report_lost_standard_output();
  write_line(stderr, a, b);
}

// A stop inside a held unit: the unit keeps its lines and ends here.
[[noreturn]] void hold_stop(HeldMessages::Unit& u, std::vector<std::string> lines, int status) {
  u.stop = std::move(lines);
  u.status = status;
  u.stopped = true;
  throw HeldMessages::Stopped{};
}
}  // namespace

void print_line(std::string_view line) {
  if (HeldMessages::Unit* u = holding()) {
    u->lines.emplace_back(line);
    return;
  }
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

void print_stop_line(std::string_view line) { emit_stop_line(line, {}); }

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
  if (HeldMessages::Unit* u = holding()) hold_stop(*u, {}, status);
  stop_mutex().lock();
  end_process(status);
}

void fatal_message(std::string_view text, int status) {
  if (HeldMessages::Unit* u = holding()) hold_stop(*u, {" " + std::string(text)}, status);
  stop_mutex().lock();
  emit_stop_line(" ", text);
  end_process(status);
}

void fatal_line(const fmt::FreeLine& line, int status) {
  if (HeldMessages::Unit* u = holding()) hold_stop(*u, {line.str()}, status);
  stop_mutex().lock();
  emit_stop_line(line.str(), {});
  end_process(status);
}

void fatal_lines(std::initializer_list<std::string_view> lines, int status) {
  if (HeldMessages::Unit* u = holding()) hold_stop(*u, std::vector<std::string>(lines.begin(), lines.end()), status);
  stop_mutex().lock();
  for (std::string_view line : lines) emit_stop_line(line, {});
  end_process(status);
}

void fatal_allocation(std::size_t bytes) {
  char text[64];
  if (bytes > 0)
    std::snprintf(text, sizeof text, "Error allocating %zu bytes", bytes);
  else
    std::snprintf(text, sizeof text, "Error allocating memory");
  stop_mutex().lock();
  emit_stop_line(text, {});
  end_process(kExitFatal);
}

void allocation_failed(std::size_t bytes) {
  last_failed_bytes = bytes;
  if (omp_get_level() == 0 || holding() != nullptr) throw std::bad_alloc();
  fatal_allocation(bytes);
}

std::size_t failed_allocation_bytes() {
  const std::size_t bytes = last_failed_bytes;
  last_failed_bytes = 0;
  return bytes;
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

bool open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so this one is the lowest free one.
    const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got < 0) return false;
    if (got != fd) {
      if (dup2(got, fd) != fd) return false;
      close(got);
    }
    if (fd == 1) stdout_closed = true;
  }
  return true;
}

bool standard_output_failed() {
  const bool flushed = std::fflush(stdout) == 0;
  return stdout_closed || !flushed || std::ferror(stdout) != 0;
}

void report_lost_standard_output() {
  if (lost_reported.exchange(true)) return;
  std::fputs("Cannot write standard output\n", stderr);
  std::fflush(stderr);
}

HeldMessages::Scope::Scope(Unit& u) : previous_(held), previous_level_(held_level) {
  held = &u;
  held_level = omp_get_level();
}

HeldMessages::Scope::~Scope() {
  held = previous_;
  held_level = previous_level_;
}

void HeldMessages::report() {
  for (Unit& u : units_) {
    for (const std::string& line : u.lines) print_line(line);
    if (!u.stopped) continue;
    HeldMessages::Unit* outer = holding();  // report() itself runs inside a held unit
    if (u.allocation) {
      if (outer == nullptr) fatal_allocation(u.bytes);
      last_failed_bytes = u.bytes;
      throw std::bad_alloc();
    }
    if (outer != nullptr) hold_stop(*outer, std::move(u.stop), u.status);
    stop_mutex().lock();
    for (const std::string& line : u.stop) emit_stop_line(line, {});
    end_process(u.status);
  }
}

}  // namespace shf
