#pragma once
// Measured ground-state properties of nuclei, read from the text of the
// 2020 atomic mass evaluation (its mass table, `mass.mas20`) and of a table
// of charge radii (Z,N,A,r_ch_fm). Parsing only: the callers read the files.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace shf {

// A value and its uncertainty, and whether the evaluation marks it as an
// estimate ('#' in the table) rather than a measurement.
struct MeasuredValue {
  double value = 0.0;
  double uncertainty = 0.0;
  bool estimated = false;
};

struct MeasuredNucleus {
  std::optional<MeasuredValue> binding_energy;  // [MeV], positive for a bound nucleus
  std::optional<MeasuredValue> charge_radius;   // [fm]
};

class MeasuredData {
 public:
  // Adds the binding energies of the mass table's text: B = A (B/A), with
  // its uncertainty, for every nuclide of the table (Z >= 1). Returns the
  // number of entries read; a line that is not a table row is skipped.
  // With `only`, the rows of that (Z, N) alone are kept (the rest is not
  // parsed further than its Z and N).
  int add_mass_table(std::string_view text, std::optional<std::pair<int, int>> only = std::nullopt);
  // Adds the charge radii of a CSV text with the header Z,N,A,r_ch_fm (and
  // optionally an uncertainty column r_ch_unc_fm).
  int add_charge_radii(std::string_view text, std::optional<std::pair<int, int>> only = std::nullopt);

  // What the tables hold for (Z, N): an empty value when nothing.
  MeasuredNucleus find(int Z, int N) const;
  // Measured values only (estimates left out).
  std::optional<double> binding_energy(int Z, int N) const;
  std::optional<double> charge_radius(int Z, int N) const;
  const std::map<std::pair<int, int>, MeasuredNucleus>& all() const { return table_; }
  bool empty() const { return table_.empty(); }

 private:
  std::map<std::pair<int, int>, MeasuredNucleus> table_;
};

// The mass table's value field: "7867.4530", or "-2267#" (an estimate: '#'
// in place of the decimal point); nothing for "*" or blanks.
std::optional<MeasuredValue> parse_evaluated_number(std::string_view field);

}  // namespace shf
