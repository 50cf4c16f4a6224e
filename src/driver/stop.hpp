#pragma once
// Messages on standard output and the run's fatal stop.
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace shf {

// Exit statuses: command-line refusals and the usage text end with 2, every
// other fatal stop with 1, a normal end with 0.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFatal = 1;

namespace fmt {
class FreeLine;
}

// Writes one line to standard output as it stands (a newline is appended).
void print_line(std::string_view line);

// Writes a message without values: one blank, then the text.
void print_message(std::string_view text);

// Writes one line of a stop or a refusal to standard output; when standard
// output cannot take it (or has already failed), to standard error instead,
// so that a run never ends with a non-zero status without saying why.
void print_stop_line(std::string_view line);

// Ends the process at once with the given status. Output files registered
// with register_output are flushed first, so what was written stays.
[[noreturn]] void fatal_stop(int status = kExitFatal);

// A message (one blank, then the text) followed by a fatal stop.
[[noreturn]] void fatal_message(std::string_view text, int status = kExitFatal);

// A free-format line followed by a fatal stop.
[[noreturn]] void fatal_line(const fmt::FreeLine& line, int status = kExitFatal);

// Lines written as they stand, followed by a fatal stop.
[[noreturn]] void fatal_lines(std::initializer_list<std::string_view> lines, int status = kExitFatal);

// "Error allocating N bytes" (N = 0: size unknown) followed by a fatal stop.
// Writes nothing that would need memory itself.
[[noreturn]] void fatal_allocation(std::size_t bytes);

// Called by the global operator new when the memory is not there. Outside a
// parallel region, and inside a work unit of HeldMessages, it throws
// std::bad_alloc (after noting the size for failed_allocation_bytes); a
// thread of a parallel region cannot pass an exception out of the region, so
// there it stops the run with fatal_allocation.
[[noreturn]] void allocation_failed(std::size_t bytes);
// The size of the last allocation of this thread that failed (0: none or
// unknown), cleared by the call.
std::size_t failed_allocation_bytes();

// Output files kept by a fatal stop (flushed before the process ends).
void register_output(std::FILE* f);
void unregister_output(std::FILE* f);

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
// no file the run opens can take their place. A closed standard output
// counts as a failed one. False when /dev/null cannot be opened.
bool open_closed_standard_streams();
// Whether any line for standard output has been lost so far (flushes it).
bool standard_output_failed();
// "Cannot write standard output" on standard error, once per run.
void report_lost_standard_output();

// Messages and stops of the work units of a parallel region (one unit for
// each isospin and channel, say), held back and reported in unit order once
// the region has ended: the run reports exactly what a run on one thread
// would, whatever the threads' timing, and exactly one stop.
class HeldMessages {
 public:
  explicit HeldMessages(std::size_t units) : units_(units) {}

  // Runs `work` as unit k on the calling thread. Its lines are held, and a
  // stop (or an allocation failure) ends only the unit: false then.
  template <typename Work>
  bool run(std::size_t k, Work&& work) {
    Unit& u = units_[k];
    Scope scope(u);
    try {
      work();
      return true;
    } catch (const Stopped&) {
      return false;
    } catch (const std::bad_alloc&) {
      u.stopped = true;
      u.allocation = true;
      u.bytes = failed_allocation_bytes();
      return false;
    }
  }

  // Called after the region, on the thread that opened it: writes the held
  // lines unit by unit and ends the run at the first unit that stopped.
  void report();

  struct Unit {
    std::vector<std::string> lines;  // messages written before any stop
    std::vector<std::string> stop;   // the lines of its stop
    int status = kExitFatal;
    bool stopped = false;
    bool allocation = false;  // the stop was a failed allocation of `bytes`
    std::size_t bytes = 0;
  };
  // Thrown through the unit's work by a stop inside it.
  struct Stopped {};

 private:
  class Scope {
   public:
    explicit Scope(Unit& u);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Unit* previous_;
    int previous_level_;
  };
  std::vector<Unit> units_;
};

}  // namespace shf
