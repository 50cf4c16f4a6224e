#pragma once
// Who wrote a document: the version of shf (the same in `shf --version`, the
// Python module's shf.__version__, the CMake package and the pkg-config file;
// the rule is in cmake/shf_version.cmake) and the version of the layout of
// the JSON documents.
#include <nlohmann/json.hpp>

namespace shf::cli {

// The layout of every JSON document shf writes (the result of `shf run
// --json` and Result.to_dict(), `shf list forces --json`, `shf matter --json`, the lines of a
// scan's results.jsonl): raised whenever a key is added, removed or renamed,
// or changes its meaning or unit.
inline constexpr int kSchemaVersion = 1;

// "0.1.0", "0.1.0+g1a2b3c4", "0.1.0+5.g1a2b3c4.dirty": SemVer and PEP 440.
const char* version();

// {"name": "shf", "version": version()}.
nlohmann::json program_json();

// Adds "program" (program_json()) and "schema_version" to a document (an
// object).
void stamp(nlohmann::json& document);

}  // namespace shf::cli
