#include "cli/streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace shf::cli {

namespace {

bool write_line(std::FILE* f, std::string_view s) {
  return (s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size()) && std::fputc('\n', f) != EOF &&
         std::fflush(f) == 0;
}

}  // namespace

bool Streams::prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return open_closed_standard_streams();
}

bool Streams::open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so this one is the lowest free one.
    const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got < 0) return false;
    if (got != fd) {
      if (dup2(got, fd) != fd) return false;
      close(got);
    }
    if (fd == 1) stdout_closed_ = true;
  }
  return true;
}

void Streams::line(std::string_view text) { write_line(stdout, text); }

void Streams::stop_line(std::string_view text) {
  if (!stdout_closed_ && !std::ferror(stdout) && write_line(stdout, text)) return;
  report_lost_standard_output();
  write_line(stderr, text);
}

bool Streams::standard_output_failed() {
  const bool flushed = std::fflush(stdout) == 0;
  return stdout_closed_ || !flushed || std::ferror(stdout) != 0;
}

void Streams::report_lost_standard_output() {
  if (lost_reported_) return;
  lost_reported_ = true;
  std::fputs("Cannot write standard output\n", stderr);
  std::fflush(stderr);
}

}  // namespace shf::cli
