#pragma once
// Physical constants of the calculation.

namespace shf {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHbarc = 197.326968;     // hbar c [MeV fm]
inline constexpr double kInvAlpha = 137.036;     // inverse fine-structure constant
inline constexpr double kNucleonMass = 939.0;    // proton and neutron mass [MeV]

}  // namespace shf
