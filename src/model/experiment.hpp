#pragma once
// Measured ground-state properties of the nuclei of the table (the same
// values as data/experiment.csv, rounded; sources there).
#include <optional>
#include <span>
#include <string_view>

namespace shf {

struct MeasuredNucleus {
  std::string_view name;
  int Z, N, A;
  double binding_energy;  // [MeV], positive
  double charge_radius;   // rms [fm]
};

std::span<const MeasuredNucleus> measured_nuclei();
// The row of that name, or nothing.
std::optional<MeasuredNucleus> find_measured(std::string_view name);

}  // namespace shf
