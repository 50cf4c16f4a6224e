#pragma once
// Whether a run is to stop: the long steps of a calculation ask this at the
// start of each of their work units (a channel, a radial function, a block
// of points), so a request to stop is honoured within one unit rather than
// at the end of an iteration. A unit that finds the run stopped throws
// Error(Cancelled); the parallel loops hold it until their region has ended
// and rethrow it then, so no partial result leaves a step.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace shf {

class StopCheck {
 public:
  // Never stops.
  StopCheck() = default;
  // Asks `ask` whether to stop. It is asked on the thread that made this
  // check only, never again once it has said yes; the threads of a team see
  // that answer. Copies share it.
  explicit StopCheck(std::function<bool()> ask);

  // True once the run is to stop.
  bool stopped() const {
    if (!state_) return false;
    if (state_->stopped.load(std::memory_order_relaxed)) return true;
    return std::this_thread::get_id() == state_->owner && ask();
  }
  // Throws Error(Cancelled) when stopped().
  void check() const {
    if (stopped()) cancel();
  }

 private:
  struct State {
    std::function<bool()> ask;
    std::thread::id owner;
    std::atomic<bool> stopped{false};
  };
  bool ask() const;
  [[noreturn]] static void cancel();

  std::shared_ptr<State> state_;
};

}  // namespace shf
