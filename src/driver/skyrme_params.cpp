#include "driver/skyrme_params.hpp"

#include "driver/stop.hpp"

namespace shf {

SkyrmeParameters skyrme_params(const std::string& name) {
  const SkyrmeForce* f = find_skyrme_force(name);
  if (f == nullptr) fatal_message("Wrong input in subr_skyrme_params.", kExitUsage);
  return f->p;
}

}  // namespace shf
