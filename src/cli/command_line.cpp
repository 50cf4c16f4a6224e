#include "cli/command_line.hpp"

#include <cmath>
#include <cstdlib>

#include "format/fortran_format.hpp"

namespace shf::cli {

namespace {

constexpr std::size_t kFieldWidth = 5;
constexpr std::size_t kForceWidth = 20;
constexpr std::size_t kUsageWidth = 120;

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, then at least one digit; returns the position after them.
std::size_t scan_digits(const std::string& s, std::size_t pos, bool& any) {
  any = false;
  while (pos < s.size() && is_digit(s[pos])) {
    ++pos;
    any = true;
  }
  return pos;
}

}  // namespace

std::string fit(const std::string& s, std::size_t n) {
  std::string out = s.substr(0, std::min(n, s.size()));
  out.resize(n, ' ');
  return out;
}

std::string trim_right(const std::string& s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::vector<std::string> usage_lines() {
  return {fit("usage: XXX.exe  Force  0,1=Coulomb  0,1=Exchange  ndim  b[fm]  n=HOWF  m=RungeKutta",
              kUsageWidth),
          fit(" (Force={SI,SII,SIII,SLy4,SkMs}, standard setting is ndim=8, b=1.8, n=14, m=14)",
              kUsageWidth)};
}

std::optional<int> read_integer_field(const std::string& field) {
  const std::string s = trim(field);
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  bool any = false;
  pos = scan_digits(s, pos, any);
  if (!any || pos != s.size()) return std::nullopt;
  // At most five characters: the value always fits.
  return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

std::optional<double> read_real_field(const std::string& field) {
  std::string s = trim(field);
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  bool int_digits = false, frac_digits = false;
  pos = scan_digits(s, pos, int_digits);
  if (pos < s.size() && s[pos] == '.') pos = scan_digits(s, pos + 1, frac_digits);
  if (!int_digits && !frac_digits) return std::nullopt;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E' || s[pos] == 'd' || s[pos] == 'D')) {
    s[pos] = 'e';
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    bool exp_digits = false;
    pos = scan_digits(s, pos, exp_digits);
    if (!exp_digits) return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  const double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string b_digits(double b) {
  // Integer part of 10 b, truncated toward zero, in an i2 field.
  const double t = std::trunc(10.0 * b);
  if (t > 99.0 || t < -9.0) return "**";
  return fmt::i(2, static_cast<long long>(t));
}

std::string count_digits(int v) {
  std::string s = fmt::i(2, v);
  for (char& c : s)
    if (c == ' ') c = '0';
  return s;
}

std::optional<RunSettings> parse_command_line(const std::vector<std::string>& args, Refusal& refusal) {
  if (args.size() != 7) {
    refusal.stdout_lines = usage_lines();
    refusal.status = 2;
    return std::nullopt;
  }
  RunSettings rs;
  rs.force = fit(args[0], kForceWidth);
  std::string field[8];
  for (int k = 2; k <= 7; ++k) field[k] = fit(args[k - 1], kFieldWidth);

  // Read in the order b, ndim, n, m, Coulomb switch, exchange switch.
  static constexpr const char* names[8] = {"", "", "Coulomb switch", "exchange switch", "ndim", "b [fm]", "n", "m"};
  auto bad = [&](int k, const char* kind) {
    refusal.stdout_lines = {" Cannot read argument " + std::to_string(k) + " (" + names[k] + ") as " + kind +
                            ": \"" + trim_right(field[k]) + "\""};
    refusal.status = 2;
  };
  const auto b = read_real_field(field[5]);
  if (!b) return bad(5, "a real number"), std::nullopt;
  rs.b = *b;
  const int order[] = {4, 6, 7, 2, 3};
  int* targets[8] = {nullptr, nullptr, &rs.coulomb, &rs.exchange, &rs.ndim, nullptr, &rs.n, &rs.m};
  for (int k : order) {
    const auto v = read_integer_field(field[k]);
    if (!v) return bad(k, "an integer"), std::nullopt;
    *targets[k] = *v;
  }

  const std::string bd = b_digits(rs.b);
  const std::string nd = count_digits(rs.ndim);
  const std::string hd = count_digits(rs.n);
  const std::string md = count_digits(rs.m);

  if (rs.ndim < 2 || rs.n < 1) {
    refusal.stdout_lines = {" Wrong argument. ndim or n."};
    refusal.status = 2;
    return std::nullopt;
  }
  if (rs.coulomb == 0 && rs.exchange == 0) {
    rs.tag = "_Clmb-Off";
  } else if (rs.coulomb == 1 && rs.exchange == 1) {
    rs.tag = "_Clmb-On_";
  } else if (rs.coulomb == 1 && rs.exchange == 0) {
    rs.tag = "_Clmb-Dir";
  } else {
    refusal.stdout_lines = {" Wrong combination of Coulomb and Exchange."};
    refusal.status = 2;
    return std::nullopt;
  }

  rs.run_name = "structure__72Ge_" + trim_right(rs.force) + rs.tag + "_ndim" + nd + "_b" + bd + "_HO" + hd +
                "_RK" + md;
  rs.result_file = rs.run_name + ".txt";
  rs.log_file = rs.run_name + ".log";
  return rs;
}

}  // namespace shf::cli
