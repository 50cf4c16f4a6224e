#pragma once
// Nuclear matter of a force as `shf matter` prints it and the Python module
// returns it: the force's name, its hbar^2/2m, the saturation properties
// (rho0 fm^-3, energy_per_nucleon, incompressibility, symmetry_energy,
// symmetry_slope MeV, effective_mass m*/m) and the equations of state
// {"rho", "symmetric", "neutron"} (fm^-3, E/A in MeV).
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "functional/nuclear_matter.hpp"

namespace shf::cli {

// The densities of the equations of state of `shf matter`: 0.005 to 0.4
// fm^-3 in steps of 0.005.
std::vector<double> matter_densities();

nlohmann::json matter_json(const Force& f, const NuclearMatter& m, const EquationOfState& eos);

// The summary `shf matter` prints.
std::vector<std::string> matter_lines(const Force& f, const NuclearMatter& m);

}  // namespace shf::cli
