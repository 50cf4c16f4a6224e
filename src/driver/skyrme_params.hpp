#pragma once
// The driver's force lookup.
#include <string>

#include "model/skyrme_force.hpp"

namespace shf {

// The parameters of the named force, or a stop with
// "Wrong input in subr_skyrme_params." when the name is unknown.
SkyrmeParameters skyrme_params(const std::string& name);

}  // namespace shf
