#pragma once
// Progress of a calculation, reported while it runs.
#include "engine/result.hpp"
#include "support/errors.hpp"

namespace shf {

class Observer {
 public:
  virtual ~Observer() = default;
  // A stage begins (before its arrays are allocated).
  virtual void stage_started(Stage stage) { (void)stage; }
  // Iteration `iteration` (from 1) of the stage has ended with these energies.
  virtual void iteration_done(Stage stage, int iteration, const IterationEnergies& energies) {
    (void)stage, (void)iteration, (void)energies;
  }
  // A warning; the run goes on.
  virtual void warning(const MessageLine& line) { (void)line; }
  // Asked after every iteration and, in the program's method, at the start
  // of every work unit of the long steps (tens of milliseconds apart at
  // most, even for 208Pb at ndim 250): true ends the run with an Error of
  // kind Cancelled. Asked only on the thread that called run(), and not
  // again once it has said true.
  virtual bool should_stop() { return false; }
  // Before each region that would run on `wanted` (> 1) threads: how many
  // it may use (at least 1). A front end that starts the runtime's threads
  // itself does so at the first call.
  virtual int starting_team(int wanted) { return wanted; }
};

}  // namespace shf
