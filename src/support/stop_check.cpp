#include "support/stop_check.hpp"

#include <utility>

#include "support/errors.hpp"

namespace shf {

StopCheck::StopCheck(std::function<bool()> ask) : state_(std::make_shared<State>()) {
  state_->ask = std::move(ask);
  state_->owner = std::this_thread::get_id();
}

bool StopCheck::ask() const {
  if (!state_->ask || !state_->ask()) return false;
  state_->stopped.store(true, std::memory_order_relaxed);
  return true;
}

void StopCheck::cancel() { throw Error(ErrorKind::Cancelled, "the calculation was stopped"); }

}  // namespace shf
