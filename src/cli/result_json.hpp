#pragma once
// A calculation's result as a JSON document: the nucleus, the settings, the
// energies and their terms, radii, single-particle levels, the radial table
// and, where the table has them, the measured values. `shf run --json` prints
// exactly this document; energies in MeV, lengths in fm.
#include <nlohmann/json.hpp>

#include "engine/result.hpp"

namespace shf::cli {

// "on", "direct" or "off".
const char* coulomb_name(CoulombMode mode);

nlohmann::json result_json(const Result& result);

}  // namespace shf::cli
