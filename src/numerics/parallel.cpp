#include "numerics/parallel.hpp"

namespace shf {

void WorkUnits::finish(Warnings* out) {
  for (std::size_t k = 0; k < errors_.size(); ++k) {
    if (out != nullptr) out->insert(out->end(), warnings_[k].begin(), warnings_[k].end());
    if (errors_[k]) std::rethrow_exception(errors_[k]);
  }
}

}  // namespace shf
