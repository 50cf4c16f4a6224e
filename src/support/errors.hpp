#pragma once
// What a calculation reports besides its numbers: errors that end it and
// warnings that let it go on. Both carry their message as data (texts and
// values), so a front end can print it in its own format: the 72Ge program
// writes the values list-directed, a library user reads what().
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace shf {

// One line of a message: texts and values in order. A plain message line is
// one text; a value line lists values (and texts) in free format.
struct MessageLine {
  enum class Style {
    Plain,   // one blank, then the text
    Values,  // list-directed items
    Raw,     // the text as it stands
  };
  Style style = Style::Plain;
  std::vector<std::variant<std::string, long long, double>> items;

  static MessageLine plain(std::string text) { return {Style::Plain, {std::move(text)}}; }
  static MessageLine values() { return {Style::Values, {}}; }
  static MessageLine raw(std::string text) { return {Style::Raw, {std::move(text)}}; }
  MessageLine& text(std::string s) { items.emplace_back(std::move(s)); return *this; }
  MessageLine& integer(long long v) { items.emplace_back(v); return *this; }
  MessageLine& real(double v) { items.emplace_back(v); return *this; }
};

// The texts and values of the lines, separated by blanks, with values in
// C++'s shortest round-trip form.
std::string plain_text(const std::vector<MessageLine>& lines);

enum class ErrorKind {
  InvalidSettings,     // settings a calculation cannot start from
  UnknownForce,        // no force of that name
  UnknownNucleus,      // no nucleus of that name, or one that does not fit the basis
  Allocation,          // memory for the arrays could not be had
  NotANumber,          // a Hamiltonian element is not a number
  EigensolverFailed,   // the eigensolver refused a channel matrix
  IntegrationFailed,   // a level's matching function left its bounds
  NoConvergence,       // a level's Newton search did not converge
  OutsideMesh,         // a radius beyond the last mesh point
  InvalidArgument,     // a routine's argument outside its domain
  Cancelled,           // the observer stopped the run
  Unbound,             // the force does not bind the nucleus (a Fermi energy or an occupied level above 0)
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, std::vector<MessageLine> lines)
      : std::runtime_error(plain_text(lines)), kind_(kind), lines_(std::move(lines)) {}
  Error(ErrorKind kind, std::string text) : Error(kind, {MessageLine::plain(std::move(text))}) {}

  ErrorKind kind() const { return kind_; }
  const std::vector<MessageLine>& lines() const { return lines_; }
  // Bytes asked for, for an allocation failure (0 when not known).
  std::size_t bytes = 0;

 private:
  ErrorKind kind_;
  std::vector<MessageLine> lines_;
};

// A failed allocation of a known size (a front end's allocation functions
// may throw it instead of a plain std::bad_alloc).
class AllocationFailure : public std::bad_alloc {
 public:
  explicit AllocationFailure(std::size_t bytes) : bytes(bytes) {}
  const char* what() const noexcept override { return "memory allocation failed"; }
  std::size_t bytes;
};

// "Error allocating N bytes" (N = 0: size not known).
Error allocation_error(std::size_t bytes);

// Warnings in the order they arose.
using Warnings = std::vector<MessageLine>;

}  // namespace shf
