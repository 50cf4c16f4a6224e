#pragma once
// Run-wide shared parameter blocks. They are set before the first iteration
// (initial values, command line, force table, nucleus table) and only read
// afterwards, so the physics routines may read them from any thread.

namespace shf {

struct MassBlock {
  double mp = 939.0;  // proton mass [MeV]
  double mn = 939.0;  // neutron mass [MeV]
};

struct ElemagBlock {
  double inv_alpha = 137.036;  // inverse fine-structure constant
};

struct ConstantBlock {
  double pi = 3.141592653589793;
  double hbarc = 197.326968;  // [MeV fm]
};

struct CoulombOnoff {
  int coulomb = 1;   // 1 = Coulomb interaction on
  int exchange = 1;  // 1 = Slater exchange term on
};

struct NumberBlock {
  int A = 72;  // mass number
};

struct SkyrmeParameter {
  double alpha = 0, t0 = 0, t1 = 0, t2 = 0, t3 = 0;
  double x0 = 0, x1 = 0, x2 = 0, x3 = 0, W0 = 0;
};

extern MassBlock mass;
extern ElemagBlock elemag;
extern ConstantBlock constant;
extern CoulombOnoff coulomb_onoff;
extern NumberBlock number;
extern SkyrmeParameter skyrme_parameter;

}  // namespace shf
