#pragma once
// A text file written line by line. Every write and the close are checked:
// a failure throws a Stop (" Cannot create|write file NAME: reason").
#include <cstdio>
#include <string>
#include <string_view>

namespace shf::cli {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates the file, or truncates an existing regular one; any other kind
  // of file at that name is refused ("not a regular file").
  void open(const std::string& name);
  void line(std::string_view text);
  void close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& name() const { return name_; }

 private:
  [[noreturn]] void fail(const char* what);
  [[noreturn]] void fail(const char* what, const char* reason);
  std::FILE* f_ = nullptr;
  std::string name_;
};

}  // namespace shf::cli
