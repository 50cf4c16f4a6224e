#pragma once
// The measured masses and charge radii of the data files: the 2020 mass
// evaluation's table (data/ame2020_mass.txt) and the 2013 charge radii
// (data/charge_radii_2013.csv), read from the directory named by the
// environment variable SHF_DATA_DIR, else the one an installed copy brings
// (data_location.hpp), else the one the build recorded (the sources' data/).
#include <string>

#include "model/measured.hpp"

namespace shf::cli {

// The directory of the data files.
std::string data_directory();

// The values of both files for one nucleus; empty when a file cannot be
// read (the caller reports nothing measured then).
MeasuredNucleus measured_values(int Z, int N);

// Both files whole.
MeasuredData measured_data();

}  // namespace shf::cli
