#pragma once
// The built-in Skyrme force parameter sets.
#include <string>

#include "driver/blocks.hpp"

namespace shf {

// Looks the name up (trailing blanks do not matter; case and leading blanks
// do). Returns false when no entry matches; p is then left unchanged.
bool find_skyrme_force(const std::string& name, SkyrmeParameter& p);

// The driver's lookup: fills p, or stops the run with
// "Wrong input in subr_skyrme_params." when the name is unknown.
void skyrme_params(const std::string& name, SkyrmeParameter& p);

}  // namespace shf
