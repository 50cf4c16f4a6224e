#include "cli/data_location.hpp"

#include <filesystem>
#include <system_error>

#ifdef SHF_PYTHON_MODULE
#include <dlfcn.h>
#endif

// The data directory relative to the programs' directory, as installed
// (CMake passes the install layout's; this is GNUInstallDirs' default).
#ifndef SHF_DATA_FROM_BIN
#define SHF_DATA_FROM_BIN "../share/shf"
#endif

namespace shf::cli {

std::string installed_data_directory() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir;
#ifdef SHF_PYTHON_MODULE
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&installed_data_directory), &info) == 0 || info.dli_fname == nullptr) return {};
  dir = fs::path(info.dli_fname).parent_path() / "data";
#else
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  dir = self.parent_path() / SHF_DATA_FROM_BIN;
#endif
  if (!fs::is_regular_file(dir / "ame2020_mass.txt", ec)) return {};
  return dir.lexically_normal().string();
}

}  // namespace shf::cli
