#pragma once
// Where an installed copy finds the measured data files (see
// measured_files.hpp): the programs in <prefix>/share/shf, the directory
// `cmake --install` puts data/ into, found from the program's own path (so
// an installed tree can be moved); the Python module in data/ beside its
// compiled file (shf/data in a pip-installed package).
#include <string>

namespace shf::cli {

// That directory when it holds the data files, else an empty text.
std::string installed_data_directory();

}  // namespace shf::cli
