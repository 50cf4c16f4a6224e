#pragma once
// Fortran-style edit descriptors and list-directed ("free-format") lines, the
// exact text layout of every line the program writes.
#include <string>
#include <string_view>

namespace shf::fmt {

// a: the text in full.
inline std::string a(std::string_view s) { return std::string(s); }

// iw: integer right-justified in w columns; w asterisks when it does not fit.
std::string i(int w, long long v);

// i0: integer in as few columns as it needs.
std::string i0(long long v);

// fw.d: fixed point, d digits after the point, right-justified in w columns.
std::string f(int w, int d, double x);

// ew.dEe: "0." + d digits + "E" + sign + e exponent digits (e = 0: no Ee given).
std::string e(int w, int d, int e, double x);

// esw.dEe: one nonzero digit, ".", d digits, exponent (e = 0: no Ee given).
std::string es(int w, int d, int e, double x);

// One list-directed output line: a leading blank, then the items; one blank
// between two items unless both are text. Integers take 11 columns, reals 25.
class FreeLine {
 public:
  FreeLine& text(std::string_view s);
  FreeLine& integer(long long v);
  FreeLine& real(double x);
  const std::string& str() const { return line_; }

 private:
  enum class Kind { none, text, value };
  std::string line_ = " ";
  Kind last_ = Kind::none;
};

}  // namespace shf::fmt
