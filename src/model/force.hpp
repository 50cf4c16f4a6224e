#pragma once
// A Skyrme force as a value: its parameters and the conventions its authors
// fitted it with. The built-in forces form a table; a user's own force is a
// value of the same type.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/constants.hpp"

namespace shf {

// The centre-of-mass correction of the kinetic energy.
enum class CentreOfMass {
  None,     // no correction
  OneBody,  // the one-body part: hbar^2/2m -> hbar^2/2m (1 - 1/A) in the kinetic energy
  TwoBody,  // the full correction -<P^2>/2mA, as the force was fitted: its one-body
            // part as OneBody, its two-body part evaluated at the solution
};

// Parameters of a Skyrme force: density exponent alpha, t0 [MeV fm^3], t1, t2
// [MeV fm^5], t3 [MeV fm^(3+3 alpha)], x0 ... x3, spin-orbit strengths W0 and
// W0' [MeV fm^5], and the conventions of the functional it belongs to.
//
// The spin-orbit energy density is -(W0/2) rho div J - (W0'/2) sum_q rho_q div J_q;
// the standard Skyrme force has W0' = W0.
struct Force {
  std::string name;
  double alpha = 0, t0 = 0, t1 = 0, t2 = 0, t3 = 0;
  double x0 = 0, x1 = 0, x2 = 0, x3 = 0;
  double W0 = 0;
  double W0_isovector = 0;  // W0'
  // Proton and neutron masses [MeV]; hbar^2/2m_q = (hbar c)^2 / (2 m_q).
  double mass_p = kNucleonMass, mass_n = kNucleonMass;
  bool j2_terms = true;  // the J^2 terms of t1 and t2 are part of the functional
  CentreOfMass centre_of_mass = CentreOfMass::OneBody;
  std::string reference;  // where the parameters and conventions come from

  // hbar^2/2m_q [MeV fm^2].
  double hbar2m_p() const { return kHbarc * kHbarc / (2.0 * mass_p); }
  double hbar2m_n() const { return kHbarc * kHbarc / (2.0 * mass_n); }
};

// The nucleon mass [MeV] for which (hbar c)^2 / 2m equals hbar2m [MeV fm^2]
// (to the last bit or one unit of it).
inline double mass_for_hbar2m(double hbar2m) { return kHbarc * kHbarc / (2.0 * hbar2m); }

// The conventions of the 72Ge program, with which it runs every force: the
// nucleon masses 939 MeV, the J^2 terms kept, the one-body centre-of-mass
// factor and W0' = W0.
Force with_program_conventions(Force f);

// Every built-in force, in table order, with its published conventions:
// the 72Ge program's seven forces first, then the others.
std::vector<Force> built_in_forces();

// The names of the 72Ge program's seven forces, in its order.
std::vector<std::string> program_force_names();

// The built-in force of that name (trailing blanks do not matter; case and
// leading blanks do), or nothing.
std::optional<Force> find_force(std::string_view name);

// What is wrong with a force's values (names the parameter), or an empty
// string for a force the calculation can use.
std::string force_problem(const Force& f);

}  // namespace shf
