#include "cli/measured_files.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/data_location.hpp"

namespace shf::cli {

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string data_directory() {
  if (const char* dir = std::getenv("SHF_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (std::string installed = installed_data_directory(); !installed.empty()) return installed;
#ifdef SHF_DATA_DIR
  return SHF_DATA_DIR;
#else
  return "data";
#endif
}

MeasuredData measured_data() {
  const std::string dir = data_directory();
  MeasuredData d;
  d.add_mass_table(file_text(dir + "/ame2020_mass.txt"));
  d.add_charge_radii(file_text(dir + "/charge_radii_2013.csv"));
  return d;
}

MeasuredNucleus measured_values(int Z, int N) {
  const std::string dir = data_directory();
  MeasuredData d;
  d.add_mass_table(file_text(dir + "/ame2020_mass.txt"), std::pair{Z, N});
  d.add_charge_radii(file_text(dir + "/charge_radii_2013.csv"), std::pair{Z, N});
  return d.find(Z, N);
}

}  // namespace shf::cli
