#include "cli/version.hpp"

// SHF_VERSION, written by cmake/shf_version.cmake into the build directory
// at every build.
#include "shf_version.inc"

namespace shf::cli {

const char* version() { return SHF_VERSION; }

nlohmann::json program_json() { return {{"name", "shf"}, {"version", version()}}; }

void stamp(nlohmann::json& document) {
  document["program"] = program_json();
  document["schema_version"] = kSchemaVersion;
}

}  // namespace shf::cli
