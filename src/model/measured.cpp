#include "model/measured.hpp"

#include <charconv>
#include <string>

namespace shf {

namespace {

std::string_view trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  if (line.size() < first) return {};
  return line.substr(first, count);
}

std::optional<int> parse_int(std::string_view s) {
  s = trimmed(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parse_double(std::string_view s) {
  s = trimmed(s);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Lines of a text, without their line ends.
template <class F>
void each_line(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    f(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<MeasuredValue> parse_evaluated_number(std::string_view field) {
  field = trimmed(field);
  if (field.empty() || field == "*") return std::nullopt;
  MeasuredValue v;
  std::string text(field);
  if (const std::size_t hash = text.find('#'); hash != std::string::npos) {
    v.estimated = true;
    text[hash] = '.';
  }
  const std::optional<double> x = parse_double(text);
  if (!x) return std::nullopt;
  v.value = *x;
  return v;
}

int MeasuredData::add_mass_table(std::string_view text, std::optional<std::pair<int, int>> only) {
  // Fortran format of the rows: a1,i3,i5,i5,i5,1x,a3,a4,1x,f14.6,f12.6,f13.5,1x,f10.5,...
  // (columns 5-9 N, 10-14 Z, 15-19 A, 21-23 element, 55-67 binding energy
  // per nucleon [keV], 69-78 its uncertainty).
  int read = 0;
  each_line(text, [&](std::string_view line) {
    const std::optional<int> Z = parse_int(columns(line, 9, 5));
    if (only && Z != only->first) return;
    const std::optional<int> N = parse_int(columns(line, 4, 5)), A = parse_int(columns(line, 14, 5));
    if (!N || !Z || !A || *Z + *N != *A || *Z < 1 || line.size() < 78) return;
    if (only && *only != std::pair{*Z, *N}) return;
    const std::optional<MeasuredValue> per = parse_evaluated_number(columns(line, 54, 13));
    const std::optional<MeasuredValue> unc = parse_evaluated_number(columns(line, 68, 10));
    if (!per || !unc) return;
    MeasuredValue b;
    b.value = *A * per->value / 1000.0;
    b.uncertainty = *A * unc->value / 1000.0;
    b.estimated = per->estimated || unc->estimated;
    table_[{*Z, *N}].binding_energy = b;
    ++read;
  });
  return read;
}

int MeasuredData::add_charge_radii(std::string_view text, std::optional<std::pair<int, int>> only) {
  int read = 0;
  bool header = true;
  int unc_column = -1;
  each_line(text, [&](std::string_view line) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') return;
    std::string_view fields[6];
    int n = 0;
    while (n < 6) {
      const std::size_t comma = line.find(',');
      fields[n++] = trimmed(line.substr(0, comma));
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
    if (header) {
      header = false;
      for (int i = 0; i < n; ++i)
        if (fields[i] == "r_ch_unc_fm") unc_column = i;
      return;
    }
    if (n < 4) return;
    const std::optional<int> Z = parse_int(fields[0]), N = parse_int(fields[1]), A = parse_int(fields[2]);
    const std::optional<double> r = parse_double(fields[3]);
    if (!Z || !N || !A || !r || *Z + *N != *A) return;
    if (only && *only != std::pair{*Z, *N}) return;
    MeasuredValue v;
    v.value = *r;
    if (unc_column >= 0 && unc_column < n)
      if (const std::optional<double> u = parse_double(fields[unc_column])) v.uncertainty = *u;
    table_[{*Z, *N}].charge_radius = v;
    ++read;
  });
  return read;
}

MeasuredNucleus MeasuredData::find(int Z, int N) const {
  const auto it = table_.find({Z, N});
  return it == table_.end() ? MeasuredNucleus{} : it->second;
}

std::optional<double> MeasuredData::binding_energy(int Z, int N) const {
  const MeasuredNucleus m = find(Z, N);
  if (!m.binding_energy || m.binding_energy->estimated) return std::nullopt;
  return m.binding_energy->value;
}

std::optional<double> MeasuredData::charge_radius(int Z, int N) const {
  const MeasuredNucleus m = find(Z, N);
  if (!m.charge_radius || m.charge_radius->estimated) return std::nullopt;
  return m.charge_radius->value;
}

}  // namespace shf
