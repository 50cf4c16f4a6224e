#include "format/fortran_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace shf::fmt {

namespace {

std::string stars(int w) { return std::string(w > 0 ? w : 0, '*'); }

// s right-justified in w columns (s must not be longer than w).
std::string rjust(int w, const std::string& s) {
  std::string out(static_cast<std::size_t>(w) - s.size(), ' ');
  out += s;
  return out;
}

// The decimal digits of a finite value, as printf's "%.*e" (scientific) or
// "%.*f" (fixed) with that precision writes them in the "C" locale: exact
// decimal conversion of the binary value, rounded to nearest with ties to
// even (the same rounding the Fortran runtime applies by default). The
// standard library's to_chars is specified to give printf's characters, at
// a fraction of its cost.
std::string decimal(double x, std::chars_format form, int precision) {
  char buf[128];
  if (const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, form, precision); ec == std::errc())
    return std::string(buf, end);
  // Long fixed notation: up to 309 integer digits and the precision.
  std::string s(static_cast<std::size_t>(precision) + 400, '\0');
  const auto [end, ec] = std::to_chars(s.data(), s.data() + s.size(), x, form, precision);
  s.resize(ec == std::errc() ? static_cast<std::size_t>(end - s.data()) : 0);
  return s;
}

// A non-negative integer with at least `digits` digits (leading zeros).
std::string zero_padded(int digits, long long v) {
  std::string s = std::to_string(v);
  if (s.size() < static_cast<std::size_t>(digits)) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

// NaN and infinities in a w-column field: "NaN"; "Infinity" when there is
// room, else "Inf"; a negative infinity takes a minus sign (asterisks when
// even "-Inf" cannot be written).
std::string infnan(int w, double x) {
  if (w < 3) return stars(w);
  std::string s(w, ' ');
  if (std::isnan(x)) {
    s.replace(w - 3, 3, "NaN");
    return s;
  }
  if (std::signbit(x)) {
    if (w == 3) return stars(w);
    if (w > 8) {
      s.replace(w - 8, 8, "Infinity");
      s[w - 9] = '-';
    } else {
      s.replace(w - 3, 3, "Inf");
      s[w - 4] = '-';
    }
  } else if (w > 7) {
    s.replace(w - 8, 8, "Infinity");
  } else {
    s.replace(w - 3, 3, "Inf");
  }
  return s;
}

// Significant digits of |x| (ndig of them, correctly rounded) and the
// decimal exponent of the first one: |x| ~ d.ddd * 10^exp10. Zero gives
// ndig zeros and exponent 0.
struct Digits {
  std::string mant;  // "d" or "d.ddd"
  int exp10 = 0;
};

Digits sci(double ax, int ndig) {
  const std::string s = decimal(ax, std::chars_format::scientific, ndig - 1);
  const std::size_t epos = s.find('e');
  Digits r;
  r.mant = s.substr(0, epos);
  r.exp10 = ax == 0.0 ? 0 : std::atoi(s.c_str() + epos + 1);
  return r;
}

// Exponent part of an E/ES field: "E", sign, e digits; without Ee two
// digits, or sign and three digits (no "E") for |exp| from 100 to 999.
// Empty when the exponent does not fit.
std::string exponent(int e, int x) {
  int ax = std::abs(x);
  char sign = x < 0 ? '-' : '+';
  if (e > 0) {
    long long lim = 1;
    for (int k = 0; k < e; ++k) lim *= 10;
    if (ax >= lim) return {};
    return std::string("E") + sign + zero_padded(e, ax);
  }
  if (ax <= 99) return std::string("E") + sign + zero_padded(2, ax);
  if (ax <= 999) return sign + zero_padded(3, ax);
  return {};
}

// Final layout of an F or E field: sign, body (which may start with an
// optional "0" before the point), right-justified; the optional zero is
// dropped when the field is one column short.
std::string place(int w, bool neg, std::string body, bool optional_zero) {
  std::size_t len = body.size() + (neg ? 1 : 0);
  if (optional_zero && len > static_cast<std::size_t>(w)) {
    body.erase(0, 1);
    --len;
  }
  if (len > static_cast<std::size_t>(w) || w == 1 || (w == 2 && neg)) return stars(w);
  if (neg) body.insert(0, 1, '-');
  return rjust(w, body);
}

}  // namespace

std::string i(int w, long long v) {
  if (w <= 0) return i0(v);
  std::string s = std::to_string(v);
  if (s.size() > static_cast<std::size_t>(w)) return stars(w);
  return rjust(w, s);
}

std::string i0(long long v) { return std::to_string(v); }

std::string f(int w, int d, double x) {
  if (!std::isfinite(x)) return infnan(w, x);
  bool neg = std::signbit(x);
  // The point stays also for d = 0 ("2.").
  std::string body = decimal(std::fabs(x), std::chars_format::fixed, d);
  if (d == 0) body += '.';
  bool zero_first = body.size() > 1 && body[0] == '0' && body[1] == '.';
  return place(w, neg, std::move(body), zero_first);
}

std::string e(int w, int d, int e, double x) {
  if (d < 1) return stars(w);  // ew.0 has no digit to write
  if (!std::isfinite(x)) return infnan(w, x);
  bool neg = std::signbit(x);
  double ax = std::fabs(x);
  // 0.ddd * 10^X with d significant digits: X is one more than the
  // exponent of the d.dd form.
  Digits g = sci(ax, d);
  int x10 = ax == 0.0 ? 0 : g.exp10 + 1;
  std::string ex = exponent(e, x10);
  if (ex.empty()) return stars(w);
  std::string digits = g.mant;
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point
  return place(w, neg, "0." + digits + ex, true);
}

std::string es(int w, int d, int e, double x) {
  if (!std::isfinite(x)) return infnan(w, x);
  bool neg = std::signbit(x);
  Digits g = sci(std::fabs(x), d + 1);
  if (d == 0) g.mant += '.';
  std::string ex = exponent(e, g.exp10);
  if (ex.empty()) return stars(w);
  return place(w, neg, g.mant + ex, false);
}

FreeLine& FreeLine::text(std::string_view s) {
  if (last_ == Kind::value) line_ += ' ';
  line_.append(s);
  last_ = Kind::text;
  return *this;
}

FreeLine& FreeLine::integer(long long v) {
  if (last_ != Kind::none) line_ += ' ';
  std::string s = std::to_string(v);
  if (s.size() < 11) line_.append(11 - s.size(), ' ');
  line_ += s;
  last_ = Kind::value;
  return *this;
}

// A real in 25 columns: 17 significant digits in fixed notation
// right-justified in 20 columns plus five blanks when 0.1 <= |x| < 1e17
// (and for zero); otherwise d.dddddddddddddddd, "E", sign, three exponent
// digits, right-justified in 25 columns.
FreeLine& FreeLine::real(double x) {
  if (last_ != Kind::none) line_ += ' ';
  last_ = Kind::value;
  if (!std::isfinite(x)) {
    line_ += infnan(25, x);
    return *this;
  }
  Digits g = sci(std::fabs(x), 17);
  std::string s = std::signbit(x) ? "-" : "";
  if (x == 0.0 || (g.exp10 >= -1 && g.exp10 <= 16)) {
    std::string digits = g.mant;
    digits.erase(1, 1);
    if (g.exp10 == -1) {
      s += "0." + digits;
    } else {
      s.append(digits, 0, g.exp10 + 1);
      s += '.';
      s.append(digits, g.exp10 + 1, std::string::npos);
    }
    line_ += rjust(20, s);
    line_.append(5, ' ');
  } else {
    s += g.mant;
    s += 'E';
    s += g.exp10 < 0 ? '-' : '+';
    s += zero_padded(3, std::abs(g.exp10));
    line_ += rjust(25, s);
  }
  return *this;
}

}  // namespace shf::fmt
