/*
 * Writes a named text file line by line; while open, the stream is registered with the stop
 * handling, and any failed create, write, flush or close ends the run through fatal_message with
 * the file's name and, when set, errno's text.
 */
#include "driver/output_file.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "driver/stop.hpp"

namespace shf {

OutputFile::~OutputFile() {
  if (f_) {
    unregister_output(f_);
    std::fclose(f_);
  }
}

void OutputFile::fail(const char* what) {
  // Saved first, since fclose below may change errno.
  const int err = errno;
  if (f_) {
    unregister_output(f_);
    std::fclose(f_);
    f_ = nullptr;
  }
  std::string msg = std::string("Cannot ") + what + " file " + name_;
  if (err != 0) msg += ": " + std::string(std::strerror(err));
  fatal_message(msg, kExitFatal);
}

void OutputFile::open(const std::string& name) {
  name_ = name;
  // Cleared so that a failure which leaves errno alone reports no stale reason.
  errno = 0;
  f_ = std::fopen(name.c_str(), "w");
  if (!f_) fail("create");
  register_output(f_);
}

void OutputFile::line(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fputc('\n', f_) == EOF) fail("write");
}

void OutputFile::close() {
  if (!f_) return;
  unregister_output(f_);
  errno = 0;
  const bool flushed = std::fflush(f_) == 0;
  // ferror also catches an earlier write failure recorded only in the stream's state.
  const bool err = std::ferror(f_) != 0;
  const bool closed = std::fclose(f_) == 0;
  // Cleared before fail, so fail and the destructor do not close the stream a second time.
  f_ = nullptr;
  if (!flushed || err || !closed) fail("write");
}

}  // namespace shf
