#include "cli/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/streams.hpp"

namespace shf::cli {

OutputFile::~OutputFile() {
  if (f_) std::fclose(f_);
}

void OutputFile::fail(const char* what) {
  const int err = errno;
  fail(what, err != 0 ? std::strerror(err) : nullptr);
}

void OutputFile::fail(const char* what, const char* reason) {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  std::string msg = std::string(" Cannot ") + what + " file " + name_;
  if (reason != nullptr) msg += ": " + std::string(reason);
  throw Stop{{msg}, kExitFatal};
}

// Only a regular file (or a new one) is taken: writing into a FIFO would
// block until some reader turns up, and a device is no result file. The
// name is looked at before it is opened, so a FIFO or a device is never
// opened at all; the open itself does not block either, and what it opened
// is looked at again.
void OutputFile::open(const std::string& name) {
  static constexpr const char* kNotRegular = "not a regular file";
  name_ = name;
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) fail("create", kNotRegular);
  errno = 0;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENXIO) fail("create", kNotRegular);  // a FIFO without a reader
    fail("create");
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail("create", kNotRegular);
  }
  errno = 0;
  if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    fail("create");
  }
  f_ = fdopen(fd, "w");
  if (!f_) {
    const int err = errno;
    ::close(fd);
    errno = err;
    fail("create");
  }
}

void OutputFile::line(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fputc('\n', f_) == EOF) fail("write");
}

void OutputFile::close() {
  if (!f_) return;
  errno = 0;
  const bool flushed = std::fflush(f_) == 0;
  const bool err = std::ferror(f_) != 0;
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!flushed || err || !closed) fail("write");
}

}  // namespace shf::cli
