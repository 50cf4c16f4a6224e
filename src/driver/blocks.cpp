/*
 * Defines the single instances of the run-wide parameter blocks.
 */
#include "driver/blocks.hpp"

namespace shf {

MassBlock mass;
ElemagBlock elemag;
ConstantBlock constant;
CoulombOnoff coulomb_onoff;
NumberBlock number;
SkyrmeParameter skyrme_parameter;

}  // namespace shf
