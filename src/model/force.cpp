#include "model/force.hpp"

#include <cmath>
#include <vector>

namespace shf {

namespace {

// One row of the table. hbar2m_p, hbar2m_n: the force's hbar^2/2m [MeV fm^2];
// 0: the 72Ge program's nucleon masses (939 MeV), for a force whose authors'
// value was not found.
struct Row {
  const char* name;
  double alpha, t0, t1, t2, t3, x0, x1, x2, x3, W0, W0_isovector;
  double hbar2m_p, hbar2m_n;
  bool j2_terms;
  CentreOfMass centre_of_mass;
  const char* reference;
};

constexpr CentreOfMass kOne = CentreOfMass::OneBody;
constexpr CentreOfMass kTwo = CentreOfMass::TwoBody;

// The built-in forces with the conventions their authors fitted them with.
// The first seven are the forces of the 72Ge program, with its parameters
// (and its conventions where the authors' could not be established). For a
// force in the b4, b4' form, W0 = 2 b4 and W0' = 2 b4'.
//
// Sources of the conventions: the J^2 terms and the centre-of-mass
// treatment as the literature states them for each force, checked against
// public parameter tables where these carry them (not every one read in the
// paper itself); hbar^2/2m as the authors' groups distribute the force, or,
// where marked "(matter)", the value with which the force's nuclear matter
// reproduces the compilation of tests/functional/test_nuclear_matter.cpp (the
// authors' own value not established). The nuclear-matter test checks every
// row that has published values.
//
// name     alpha      t0          t1          t2          t3          x0          x1          x2          x3        W0         W0'     hbar2m_p   hbar2m_n   J^2   c.m.
constexpr Row kForces[] = {
    // D. Vautherin and D. M. Brink, Phys. Rev. C 5, 626 (1972). The 72Ge
    // program's conventions (the authors' hbar^2/2m not established).
    {"SI", 1.0, -1057.3, 235.9, -100.0, 14463.5, 0.56, 0.0, 0.0, 1.0, 120.0, 120.0, 0.0, 0.0, true, kOne,
     "D. Vautherin and D. M. Brink, Phys. Rev. C 5, 626 (1972)"},
    // Vautherin and Brink (as SI).
    {"SII", 1.0, -1169.9, 585.6, -27.1, 9331.1, 0.34, 0.0, 0.0, 1.0, 105.0, 105.0, 0.0, 0.0, true, kOne,
     "D. Vautherin and D. M. Brink, Phys. Rev. C 5, 626 (1972)"},
    // M. Beiner, H. Flocard, N. Van Giai, P. Quentin, Nucl. Phys. A 238, 29
    // (1975): J^2 terms of the force kept; hbar^2/2m (matter).
    {"SIII", 1.0, -1128.75, 395.0, -95.0, 14000.0, 0.45, 0.0, 0.0, 1.0, 120.0, 120.0, 20.73553, 20.73553, true, kOne,
     "M. Beiner, H. Flocard, N. Van Giai, P. Quentin, Nucl. Phys. A 238, 29 (1975)"},
    // E. Chabanat, P. Bonche, P. Haensel, J. Meyer, R. Schaeffer, Nucl. Phys.
    // A 635, 231 (1998): fitted without the J^2 terms, one-body c.m. factor,
    // hbar^2/2m = 20.73553. (t1, t2 as the 72Ge program has them; the paper
    // prints 486.82, -546.39.)
    {"SLy4", 1.0 / 6.0, -2488.91, 486.818, -546.395, 13777.0, 0.834, -0.344, -1.0, 1.354, 123.0, 123.0, 20.73553,
     20.73553, false, kOne,
     "E. Chabanat, P. Bonche, P. Haensel, J. Meyer, R. Schaeffer, Nucl. Phys. A 635, 231 (1998); A 643, 441 (1998)"},
    // SkM*: J. Bartel, P. Quentin, M. Brack, C. Guet, H.-B. Hakansson, Nucl.
    // Phys. A 386, 79 (1982): without the J^2 terms, one-body c.m. factor,
    // hbar^2/2m = 20.7525.
    {"SkMs", 1.0 / 6.0, -2645.0, 410.0, -135.0, 15595.0, 0.09, 0.0, 0.0, 0.0, 130.0, 130.0, 20.7525, 20.7525, false,
     kOne, "SkM*: J. Bartel, P. Quentin, M. Brack, C. Guet, H.-B. Hakansson, Nucl. Phys. A 386, 79 (1982)"},
    // Origin not established; the 72Ge program's values and conventions.
    {"T", 1.0 / 3.0, -1788.9, 301.5, 502.5, 12764.0, 0.353, -2.5, -1.7, 0.475, 130.0, 130.0, 0.0, 0.0, true, kOne,
     "the 72Ge program's table (origin not established)"},
    // Origin not established; the 72Ge program's values and conventions.
    {"LQCD_K13840", 1.0 / 6.0, -1029.1285701330166, -46.96765120330295, 0.0, 5739.378637356993, 0.14098524559928963,
     0.2870698051664302, 0.0, 0.05514741592722829, 0.0, 0.0, 0.0, 0.0, true, kOne,
     "the 72Ge program's table (origin not established)"},
    // Chabanat et al. (as SLy4): with the J^2 terms, one-body c.m. factor.
    {"SLy5", 1.0 / 6.0, -2484.88, 483.13, -549.40, 13763.0, 0.778, -0.328, -1.0, 1.267, 126.0, 126.0, 20.73553,
     20.73553, true, kOne,
     "E. Chabanat, P. Bonche, P. Haensel, J. Meyer, R. Schaeffer, Nucl. Phys. A 635, 231 (1998); A 643, 441 (1998)"},
    // Chabanat et al. (as SLy4): without the J^2 terms, the full (two-body)
    // c.m. correction.
    {"SLy6", 1.0 / 6.0, -2479.50, 462.18, -448.61, 13673.0, 0.825, -0.465, -1.0, 1.355, 122.0, 122.0, 20.73553,
     20.73553, false, kTwo,
     "E. Chabanat, P. Bonche, P. Haensel, J. Meyer, R. Schaeffer, Nucl. Phys. A 635, 231 (1998); A 643, 441 (1998)"},
    // N. Van Giai and H. Sagawa, Phys. Lett. B 106, 379 (1981): fitted
    // without the J^2 terms (M. Bender, J. Dobaczewski, J. Engel, W.
    // Nazarewicz, Phys. Rev. C 65, 054322 (2002), Sec. II.C); hbar^2/2m
    // (matter).
    {"SGII", 1.0 / 6.0, -2645.0, 340.0, -41.9, 15595.0, 0.09, -0.0588, 1.425, 0.06044, 105.0, 105.0, 20.73553,
     20.73553, false, kOne, "N. Van Giai and H. Sagawa, Phys. Lett. B 106, 379 (1981)"},
    // P.-G. Reinhard and H. Flocard, Nucl. Phys. A 584, 467 (1995): b4 =
    // 94.254, b4' = 0 MeV fm^5, without the J^2 terms, full c.m. correction,
    // hbar^2/2m = 20.7525.
    {"SkI3", 0.25, -1762.88, 561.608, -227.09, 8106.2, 0.3083, -1.1722, -1.0907, 1.2926, 188.508, 0.0, 20.7525,
     20.7525, false, kTwo, "P.-G. Reinhard and H. Flocard, Nucl. Phys. A 584, 467 (1995)"},
    // P.-G. Reinhard, D. J. Dean, W. Nazarewicz, J. Dobaczewski, J. A. Maruhn,
    // M. R. Strayer, Phys. Rev. C 60, 014316 (1999): b4 = 176.578, b4' =
    // -198.749 MeV fm^5, without the J^2 terms, full c.m. correction,
    // hbar^2/2m = 20.73553.
    {"SkO", 0.25, -2103.653, 303.352, 791.674, 13553.252, -0.210701, -2.810752, -1.461595, -0.429881, 353.156,
     -397.498, 20.73553, 20.73553, false, kTwo,
     "P.-G. Reinhard, D. J. Dean, W. Nazarewicz, J. Dobaczewski, J. A. Maruhn, M. R. Strayer, Phys. Rev. C 60, "
     "014316 (1999)"},
    // SkO' (as SkO): b4 = 143.895, b4' = -82.8888 MeV fm^5, with the J^2
    // terms.
    {"SkOp", 0.25, -2099.419, 301.531, 154.781, 13526.464, -0.029503, -1.325732, -2.323439, -0.147404, 287.79,
     -165.7776, 20.73553, 20.73553, true, kTwo,
     "SkO': P.-G. Reinhard, D. J. Dean, W. Nazarewicz, J. Dobaczewski, J. A. Maruhn, M. R. Strayer, Phys. Rev. C "
     "60, 014316 (1999)"},
    // J. Dobaczewski, H. Flocard, J. Treiner, Nucl. Phys. A 422, 103 (1984):
    // with the J^2 terms, one-body c.m. factor; hbar^2/2m (matter).
    {"SkP", 1.0 / 6.0, -2931.6960, 320.6182, -337.4091, 18708.96, 0.29215, 0.65318, -0.53732, 0.18103, 100.0, 100.0,
     20.73, 20.73, true, kOne, "J. Dobaczewski, H. Flocard, J. Treiner, Nucl. Phys. A 422, 103 (1984)"},
    // P. Klupfel, P.-G. Reinhard, T. J. Burvenich, J. A. Maruhn, Phys. Rev. C
    // 79, 034310 (2009), with the digits the authors' group distributes (the
    // parameter table of their code Sky3D, J. A. Maruhn et al., Comput. Phys.
    // Commun. 185, 2195 (2014)): b4 = 62.31665, b4' = 34.1117 MeV fm^5,
    // without the J^2 terms, full c.m. correction, the proton and neutron
    // masses apart.
    {"SV-bas", 0.3, -1879.640018, 313.7493427, 112.6762700, 12527.38921, 0.2585452462, -0.3816889952, -2.823640993,
     0.1232283530, 124.6333, 68.2234, 20.74982, 20.72126, false, kTwo,
     "P. Klupfel, P.-G. Reinhard, T. J. Burvenich, J. A. Maruhn, Phys. Rev. C 79, 034310 (2009)"},
    // As SV-bas: b4 = 55.6454295, b4' = 45.936151 MeV fm^5.
    {"SV-min", 0.2553678900, -2112.248247, 295.7808479, 142.2680381, 13988.56713, 0.2438863056, -1.434926279,
     -2.625899123, 0.2580701665, 111.2908590, 91.872302, 20.74982, 20.72126, false, kTwo,
     "P. Klupfel, P.-G. Reinhard, T. J. Burvenich, J. A. Maruhn, Phys. Rev. C 79, 034310 (2009)"},
};

// The first kProgramForces rows are the 72Ge program's forces.
constexpr std::size_t kProgramForces = 7;

Force from_row(const Row& r) {
  Force f;
  f.name = r.name;
  f.alpha = r.alpha;
  f.t0 = r.t0;
  f.t1 = r.t1;
  f.t2 = r.t2;
  f.t3 = r.t3;
  f.x0 = r.x0;
  f.x1 = r.x1;
  f.x2 = r.x2;
  f.x3 = r.x3;
  f.W0 = r.W0;
  f.W0_isovector = r.W0_isovector;
  if (r.hbar2m_p > 0.0) f.mass_p = mass_for_hbar2m(r.hbar2m_p);
  if (r.hbar2m_n > 0.0) f.mass_n = mass_for_hbar2m(r.hbar2m_n);
  f.j2_terms = r.j2_terms;
  f.centre_of_mass = r.centre_of_mass;
  f.reference = r.reference;
  return f;
}

}  // namespace

Force with_program_conventions(Force f) {
  f.mass_p = kNucleonMass;
  f.mass_n = kNucleonMass;
  f.j2_terms = true;
  f.centre_of_mass = CentreOfMass::OneBody;
  f.W0_isovector = f.W0;
  return f;
}

std::vector<Force> built_in_forces() {
  std::vector<Force> table;
  for (const Row& r : kForces) table.push_back(from_row(r));
  return table;
}

std::vector<std::string> program_force_names() {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kProgramForces; ++i) names.push_back(kForces[i].name);
  return names;
}

std::optional<Force> find_force(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  name = (end == std::string_view::npos) ? std::string_view() : name.substr(0, end + 1);
  for (const Row& r : kForces)
    if (name == r.name) return from_row(r);
  return std::nullopt;
}

std::string force_problem(const Force& f) {
  const std::pair<const char*, double> values[] = {
      {"alpha", f.alpha}, {"t0", f.t0}, {"t1", f.t1}, {"t2", f.t2}, {"t3", f.t3}, {"x0", f.x0},
      {"x1", f.x1},       {"x2", f.x2}, {"x3", f.x3}, {"W0", f.W0}, {"W0_isovector", f.W0_isovector},
      {"mass_p", f.mass_p}, {"mass_n", f.mass_n}};
  for (const auto& [key, v] : values)
    if (!std::isfinite(v)) return std::string(key) + ": not a finite number";
  if (!(f.alpha > 0.0 && f.alpha <= 1.0)) return "alpha: must lie in (0, 1]";
  if (!(f.mass_p > 0.0)) return "mass_p: must be positive";
  if (!(f.mass_n > 0.0)) return "mass_n: must be positive";
  return {};
}

}  // namespace shf
