#include "cli/matter_json.hpp"

#include <cstdio>

namespace shf::cli {

namespace {

std::string line(const char* label, const char* format, double value, const char* unit) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return std::string(label) + text + unit;
}

}  // namespace

std::vector<double> matter_densities() {
  std::vector<double> rho;
  for (int i = 1; i <= 80; ++i) rho.push_back(0.005 * i);
  return rho;
}

nlohmann::json matter_json(const Force& f, const NuclearMatter& m, const EquationOfState& eos) {
  return {{"force", f.name},
          {"hbar2m", {{"p", f.hbar2m_p()}, {"n", f.hbar2m_n()}}},
          {"rho0", m.rho0},
          {"energy_per_nucleon", m.energy_per_nucleon},
          {"incompressibility", m.incompressibility},
          {"symmetry_energy", m.symmetry_energy},
          {"symmetry_slope", m.symmetry_slope},
          {"effective_mass", m.effective_mass},
          {"equation_of_state", {{"rho", eos.rho}, {"symmetric", eos.symmetric}, {"neutron", eos.neutron}}}};
}

std::vector<std::string> matter_lines(const Force& f, const NuclearMatter& m) {
  char h[96];
  if (f.mass_p == f.mass_n)
    std::snprintf(h, sizeof h, "hbar^2/2m %.7g MeV fm^2", f.hbar2m_p());
  else
    std::snprintf(h, sizeof h, "hbar^2/2m %.7g (p), %.7g (n) MeV fm^2", f.hbar2m_p(), f.hbar2m_n());
  return {"force      " + f.name + " (" + h + ")",
          line("rho0       ", "%.6f", m.rho0, " fm^-3"),
          line("E/A        ", "%.4f", m.energy_per_nucleon, " MeV"),
          line("K_inf      ", "%.3f", m.incompressibility, " MeV"),
          line("J          ", "%.4f", m.symmetry_energy, " MeV"),
          line("L          ", "%.3f", m.symmetry_slope, " MeV"),
          line("m*/m       ", "%.5f", m.effective_mass, "")};
}

}  // namespace shf::cli
