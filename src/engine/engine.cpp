#include "engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <chrono>

#include "basis/basis_nodes.hpp"
#include "basis/densities.hpp"
#include "basis/energies.hpp"
#include "basis/starting_occupations.hpp"
#include "basis/kinetic.hpp"
#include "basis/levels.hpp"
#include "basis/makewf.hpp"
#include "basis/node_densities.hpp"
#include "basis/potential_matrix.hpp"
#include "engine/observables.hpp"
#include "engine/run_arrays.hpp"
#include "engine/stages.hpp"
#include "functional/coulomb.hpp"
#include "functional/mean_fields.hpp"
#include "mesh/densities_rk.hpp"
#include "mesh/energies_rk.hpp"
#include "mesh/fields_rk.hpp"
#include "mesh/shooting_points.hpp"
#include "mesh/updatewf.hpp"
#include "numerics/gauss.hpp"
#include "numerics/standard_rule.hpp"
#include "numerics/parallel.hpp"

namespace shf {

namespace {

// Rows of the radial table: r = 0, 0.1, ..., 17 fm.
constexpr int kRadialRows = 171;

// The total energy changed by less than the tolerance in the last iteration.
bool met_tolerance(double tolerance, const std::vector<IterationEnergies>& history) {
  if (tolerance <= 0.0 || history.size() < 2) return false;
  return std::fabs(history.back().total() - history[history.size() - 2].total()) < tolerance;
}

// Keeps the energies of an iteration in the stage's history and as the
// result's, tells the observer; true when the stage has met the tolerance.
bool record_iteration(Stage stage, int iteration, const IterationEnergies& e, double tolerance, Result& res,
                      Observer* observer) {
  std::vector<IterationEnergies>& history = stage == Stage::Basis ? res.basis_history : res.mesh_history;
  history.push_back(e);
  res.ehf = e.ehf;
  res.er = e.er;
  if (observer != nullptr) observer->iteration_done(stage, iteration, e);
  if (!met_tolerance(tolerance, history)) return false;
  (stage == Stage::Basis ? res.basis_converged : res.mesh_converged) = true;
  return true;
}

// Hands warnings to the observer as they arise, in order.
void report(Observer* observer, Warnings& warnings) {
  if (observer != nullptr)
    for (const MessageLine& line : warnings) observer->warning(line);
  warnings.clear();
}

// The kinetic and potential matrices of both isospins, all their blocks in
// one region (one wake-up of the team instead of two), the dearer potential
// blocks first.
void basis_matrices(const Functional& f, const ThreadPolicy& threads, const ChannelTable& ch, int ndim, double b,
                    RunArrays& a, const BasisNodes& nodes, const NodeDensities& dens) {
  const KineticMatrices kinetic(f, threads, ch, ndim, b, a.rhomat_p, a.rhomat_n, a.tkin_p, a.tkin_n, &nodes, &dens);
  const PotentialMatrices potential(f, threads, ch, ndim, b, a.rhomat_p, a.rhomat_n, a.vmat_p, a.vmat_n, &nodes,
                                    &dens);
  const int first_kinetic = potential.units();
  parallel_for_dynamic(first_kinetic + kinetic.units(),
                       threads.team(kWidestTeam, kinetic.work() + potential.work()), [&](int u) {
                         if (u < first_kinetic)
                           potential.unit(u);
                         else
                           kinetic.unit(u - first_kinetic);
                       });
  kinetic.finish();
}

// Oscillator-basis stage: the starting occupations, then n iterations of
// update, matrices, levels and energies.
void basis_stage(const Settings& s, const Functional& f, const ThreadPolicy& threads, const Nucleus& nucleus,
                 const ChannelTable& ch, RunArrays& a, Result& res, Observer* observer) {
  const int ndim = s.ndim;
  const double b = *s.b;
  // The table's shells, kept channel by channel; or the lowest levels of all
  // channels, filled again after every diagonalisation.
  const std::optional<ShellFilling> row = find_shell_filling(nucleus.Z, nucleus.N);
  const bool lowest = !row;
  a.occ = row ? table_occupations(*row, ndim, ch.nlj) : oscillator_occupations(nucleus.Z, nucleus.N, ch, ndim);
  const auto refill = [&] {
    for (Isospin q : kIsospins) {
      LevelEnergies e{ndim, ch.nlj, {}};
      const Array2& esp = q == Isospin::Proton ? a.esp_p : a.esp_n;
      for (int k = 1; k <= ch.nlj; ++k)
        for (int i = 1; i <= ndim; ++i) e.e.push_back(esp(i, k));
      fill_lowest_levels(e, ch, q == Isospin::Proton ? nucleus.Z : nucleus.N, q, a.occ);
    }
  };
  diagonal_density(a.occ, Isospin::Proton, a.rhomat_p);
  diagonal_density(a.occ, Isospin::Neutron, a.rhomat_n);
  // The rule and the radial functions at its nodes, evaluated once for the run.
  BasisNodes nodes;
  nodes.build(ch, ndim, b, threads);
  calcfree(f, threads, ch, ndim, b, a.tfree_p, a.tfree_n, &nodes);
  // The densities at the nodes, once for each new pair of density matrices.
  NodeDensities dens;
  dens.fill(threads, ch, nodes, a.rhomat_p, a.rhomat_n);
  basis_matrices(f, threads, ch, ndim, b, a, nodes, dens);

  for (int iter = 1; iter <= s.basis_iterations; ++iter) {
    // After the first iteration, splevel has already diagonalised these matrices.
    if (lowest) {
      if (iter == 1) {
        splevel(threads, ch.nlj, ndim, a.tkin_p, a.tkin_n, a.vmat_p, a.vmat_n, a.esp_p, a.coef_p, a.esp_n,
                a.coef_n);
        refill();
      }
      updaterho_from_levels(threads, ch.nlj, ndim, a.coef_p, a.coef_n, s.basis_mixing, a.rhomat_p, a.rhomat_n,
                            &a.occ);
    } else if (iter == 1) {
      updaterho(threads, ch.nlj, ndim, a.tkin_p, a.tkin_n, a.vmat_p, a.vmat_n, s.basis_mixing, a.rhomat_p,
                a.rhomat_n);
    } else {
      updaterho_from_levels(threads, ch.nlj, ndim, a.coef_p, a.coef_n, s.basis_mixing, a.rhomat_p, a.rhomat_n);
    }
    dens.fill(threads, ch, nodes, a.rhomat_p, a.rhomat_n);
    basis_matrices(f, threads, ch, ndim, b, a, nodes, dens);
    splevel(threads, ch.nlj, ndim, a.tkin_p, a.tkin_n, a.vmat_p, a.vmat_n, a.esp_p, a.coef_p, a.esp_n, a.coef_n);
    if (lowest) refill();
    IterationEnergies e;
    hfenergy(f, ch, ndim, a.occ, a.rhomat_p, a.rhomat_n, a.tfree_p, a.tfree_n, a.esp_p, a.esp_n,
             e.ehf);
    rearrange(f, threads, ch, ndim, b, a.rhomat_p, a.rhomat_n, e.er, &nodes, &dens);
    if (record_iteration(Stage::Basis, iter, e, s.tolerance, res, observer)) break;
  }
}

// The local densities at the nodes of the 96-point rule on [0, 25] fm from
// the density matrices, with the points of those nodes.
DensityProfile basis_profile(const ThreadPolicy& threads, const ChannelTable& ch, const RunArrays& a,
                             const std::vector<BasisPoint>& nodes) {
  DensityProfile p;
  p.r.assign(a.xg.data(), a.xg.data() + kGaussPoints);
  p.w.assign(a.wg.data(), a.wg.data() + kGaussPoints);
  local_densities_of_points(threads, ch, nodes, a.rhomat_p, a.rhomat_n, p.d);
  return p;
}

// The same from the wave functions on the mesh, interpolated at the nodes of
// the rule on [0, upper] that the stage's energies use.
DensityProfile mesh_profile(const MeshWaves& w, const RunArrays& a) {
  DensityProfile p;
  p.r.assign(a.xg.data(), a.xg.data() + kGaussPoints);
  p.w.assign(a.wg.data(), a.wg.data() + kGaussPoints);
  p.d.resize(kGaussPoints);
  for (int i = 0; i < kGaussPoints; ++i) {
    MeshDensities m;
    mesh_densities_at(w, p.r[i], m);
    DensityValue* out[6] = {&p.d[i].rho, &p.d[i].tau, &p.d[i].j, &p.d[i].ddrrho, &p.d[i].laprho, &p.d[i].divj};
    for (int kind = 0; kind < 6; ++kind) *out[kind] = DensityValue{m.v[kind][0], m.v[kind][1], m.v[kind][2]};
  }
  return p;
}

// The direct Coulomb potential at every node of the profile, from the
// proton density at any radius of [0, upper] (the rule's nodes are also the
// radii where the kernel 1/max(r, r') has its kink).
template <class Density>
void add_coulomb(DensityProfile& p, double upper, Density&& rho_p) {
  p.coulomb_direct = direct_coulomb_at_nodes(p.r, upper, rho_p);
}

// Bound or occupied levels, radii and energy terms.
template <class Density>
void observables(const Functional& f, DensityProfile profile, double upper, Density&& rho_p, Result& res) {
  add_coulomb(profile, upper, rho_p);
  res.radii = radii_of(profile, res.nucleus.Z, res.nucleus.N);
  res.terms = energy_terms(f, profile);
  const ChannelTable& ch = res.channels;
  res.levels.clear();
  for (int q = 1; q <= 2; ++q)
    for (int k = 1; k <= ch.nlj; ++k)
      for (int i = 1; i <= res.ndim; ++i) {
        const double e = res.energies(i, k, q), occ = res.occupations(i, k, q);
        if (!(e < 0.0) && occ == 0.0) continue;
        Level lv;
        lv.isospin = q == 1 ? Isospin::Proton : Isospin::Neutron;
        lv.channel = k;
        lv.nodes = i - 1;
        lv.l = ch.l(k);
        lv.j = 0.5 * (ch.jm(k) - 1);
        lv.label = channel_label(ch, k, lv.nodes);
        lv.energy = e;
        lv.v2 = occ;
        lv.occupation = occ * ch.jm(k);
        res.levels.push_back(lv);
      }
}

// The 96-point rule on [0, upper] into the run's node arrays (the stored
// rule for the usual 25 fm, the same bits as building it).
void copy_rule(double upper, RunArrays& a) {
  GaussRule96 own;
  const GaussRule96& rule = rule_on(upper, own);
  for (int i = 0; i < kGaussPoints; ++i) {
    a.xg(i + 1) = rule.x[i];
    a.wg(i + 1) = rule.w[i];
  }
}

// Levels and radial table from the oscillator-basis stage.
void basis_tables(const Settings& s, const Functional& f, const ThreadPolicy& threads, const ChannelTable& ch,
                  RunArrays& a, Result& res) {
  const int ndim = s.ndim;
  const double b = *s.b;
  for (int k = 1; k <= ch.nlj; ++k)
    for (int i = 1; i <= ndim; ++i) {
      res.energies(i, k, 1) = a.esp_p(i, k);
      res.energies(i, k, 2) = a.esp_n(i, k);
    }
  copy_rule(25.0, a);
  // The radial functions at the nodes and at the radii of the rows, once
  // (the same values the routines would evaluate on each call).
  const std::vector<BasisPoint> nodes = basis_points(ch, ndim, b, a.xg.data(), kGaussPoints, threads);
  for (int i = 1; i <= kGaussPoints; ++i) {
    double rn = 0, rt = 0;
    density_rho(ch, nodes[i - 1], a.rhomat_p, a.rhomat_n, a.rhop_g(i), rn, rt);
  }
  double radii[kRadialRows];
  for (int i = 0; i < kRadialRows; ++i) radii[i] = i * 0.1;
  const std::vector<BasisPoint> rows = basis_points(ch, ndim, b, radii, kRadialRows, threads);
  // Each row from its densities, formed once (the field routines taking a
  // point form the same sums again, each for itself), several rows side by
  // side.
  std::vector<LocalDensities> row_densities;
  local_densities_of_points(threads, ch, rows, a.rhomat_p, a.rhomat_n, row_densities);
  for (int i = 0; i < kRadialRows; ++i) {
    RadialRow& row = res.radial[i];
    row.r = radii[i];
    const LocalDensities& d = row_densities[static_cast<std::size_t>(i)];
    row.rho_p = d.rho.p;
    row.rho_n = d.rho.n;
    row.rho = d.rho.t;
    double vc = 0.0;
    if (f.coulomb_on()) {
      double vdir = 0.0, vex = 0.0;
      coulomb(f, kGaussPoints, a.xg.data(), a.wg.data(), a.rhop_g.data(), rows[i].r, d.rho.p, vc, vdir, vex);
    }
    row.up = central_field(f, d, Isospin::Proton);
    row.un = central_field(f, d, Isospin::Neutron);
    row.up_c = row.up + vc;
    row.wp = spin_orbit_field(f, d, Isospin::Proton);
    row.wn = spin_orbit_field(f, d, Isospin::Neutron);
    row.mp = effective_mass(f, d.rho, Isospin::Proton);
    row.mn = effective_mass(f, d.rho, Isospin::Neutron);
  }
  observables(f, basis_profile(threads, ch, a, nodes), 25.0,
              [&](double r) {
                double p = 0, n = 0, t = 0;
                density_rho(ch, ndim, b, a.rhomat_p, a.rhomat_n, r, p, n, t);
                return p;
              },
              res);
}

// Coordinate-space stage: the basis levels on the mesh, then m iterations of
// shooting. Returns the upper end of the integrals.
double mesh_stage(const Settings& s, const Functional& f, const ThreadPolicy& threads, const ChannelTable& ch,
                  RunArrays& a, Result& res, Observer* observer) {
  const int ndim = s.ndim;
  const MeshGeometry& g = s.mesh;
  makewf(ch, ndim, *s.b, a.coef_p, a.coef_n, g.inner, g.outer, g.match, g.steps_inside, g.steps_outside, a.rr.data(),
         a.wf_rk, threads);
  for (int k = 1; k <= ch.nlj; ++k) {
    for (int i = 1; i <= ndim; ++i) {
      a.esp_rk(i, k, 1) = a.esp_p(i, k);
      a.esp_rk(i, k, 2) = a.esp_n(i, k);
    }
  }
  // The energies read the mesh-point densities of the updated wave functions
  // from a table (the same values the mesh-point routines return); the
  // table serves the next update as well, which starts from the same wave
  // functions.
  const int nr = g.steps_inside + g.steps_outside + 1;
  MeshDensityTable densities;
  MeshWaves w{ch, ndim, a.occ, nr, a.rr.data(), a.wf_rk, &densities, &f, &threads};
  fill_mesh_density_table(w, densities);
  // The abscissae of the searches on this mesh, recorded once for the stage.
  const auto points = std::make_shared<const ShootingPoints>(shooting_points(
      w, CoulombSource{0, nullptr, nullptr, nullptr}, g.inner, g.outer, g.match, g.steps_inside, g.steps_outside));
  Warnings warnings;
  LevelBounds bounds;  // of the wave functions each update leaves
  for (int iter = 1; iter <= s.mesh_iterations; ++iter) {
    updatewf(f, threads, ch, ndim, a.occ, g.inner, g.outer, g.match, g.steps_inside, g.steps_outside,
             g.residual, a.rr.data(), s.mesh_mixing, a.esp_rk, a.wf_rk, warnings, true, &densities, points, &bounds);
    report(observer, warnings);
    fill_mesh_density_table(w, densities, &bounds);
    IterationEnergies e;
    hfenergy_rk(w, a.esp_rk, e.ehf, warnings);
    report(observer, warnings);
    rearrange_rk(w, e.er, warnings);
    report(observer, warnings);
    if (record_iteration(Stage::Mesh, iter, e, s.tolerance, res, observer)) break;
  }
  const double last = a.rr(nr);
  if (last < g.outer && observer != nullptr)
    observer->warning(MessageLine::plain("Upper-end of integration is adjusted main."));
  return std::min(g.outer, last);
}

// Levels and radial table from the coordinate-space stage.
void mesh_tables(const Settings& s, const Functional& f, const ThreadPolicy& threads, const ChannelTable& ch,
                 RunArrays& a, Result& res) {
  const int nr = s.mesh.steps_inside + s.mesh.steps_outside + 1;
  for (std::size_t k = 0; k < a.esp_rk.size(); ++k) res.energies.data()[k] = a.esp_rk.data()[k];
  MeshDensityTable densities;
  MeshWaves w{ch, s.ndim, a.occ, nr, a.rr.data(), a.wf_rk, nullptr, &f, &threads};
  fill_mesh_density_table(w, densities);
  w.table = &densities;
  copy_rule(res.upper, a);
  for (int i = 1; i <= kGaussPoints; ++i) {
    double rn = 0, rt = 0;
    density_rho_rk(w, a.xg(i), a.rhop_g(i), rn, rt);
  }
  // The Coulomb integrand's numerators once for all rows.
  double numer[kGaussPoints];
  coulomb_numerators(kGaussPoints, a.xg.data(), a.rhop_g.data(), numer);
  const CoulombSource c{kGaussPoints, a.xg.data(), a.wg.data(), a.rhop_g.data(), numer};
  for (int i = 0; i < kRadialRows; ++i) {
    const double r = i * 0.1;
    RadialRow& row = res.radial[i];
    row.r = r;
    density_rho_rk(w, r, row.rho_p, row.rho_n, row.rho);
    potential_u_rk(w, c, r, row.up_c, row.un, row.up);
    potential_w_rk(w, r, row.wp, row.wn);
    mstar_rk(w, r, row.mp, row.mn);
  }
  observables(f, mesh_profile(w, a), res.upper,
              [&](double r) {
                double p = 0, n = 0, t = 0;
                density_rho_rk(w, std::min(r, a.rr(nr)), p, n, t);
                return p;
              },
              res);
}

}  // namespace

std::optional<Nucleus> nucleus_of(std::string_view name) {
  if (const std::optional<ShellFilling> row = find_shell_filling(name))
    return Nucleus{row->Z(), row->N(), row->name};
  std::optional<Nucleus> n = parse_nucleus(name);
  if (n && (n->Z < 2 || n->N < 2)) return std::nullopt;
  return n;
}

int highest_channel(const Nucleus& n) {
  if (const std::optional<ShellFilling> row = find_shell_filling(n.Z, n.N)) return row->highest_channel();
  // The oscillator filling's highest channel and the next l, where the
  // self-consistent levels may cross.
  return std::min(kMaxChannels, highest_oscillator_channel(n.Z, n.N) + 2);
}

const char* method_name(Method m) { return m == Method::Grid ? "grid" : "program"; }

Nucleus nucleus_named(std::string_view name) {
  std::optional<Nucleus> n = nucleus_of(name);
  if (!n) throw Error(ErrorKind::UnknownNucleus, "no nucleus of the name \"" + std::string(name) + "\"");
  return std::move(*n);
}

Force force_named(std::string_view name) {
  std::optional<Force> f = find_force(name);
  if (!f) throw Error(ErrorKind::UnknownForce, "no built-in force of the name \"" + std::string(name) + "\"");
  return std::move(*f);
}

Settings recommended_settings(const std::string& nucleus, const std::string& force) {
  Settings s;
  s.nucleus = nucleus_named(nucleus);
  s.force = force_named(force);
  s.method = Method::Program;
  return s;
}

Settings program_settings(const Force& force, CoulombMode coulomb, int ndim, double b, int n, int m) {
  Settings s;
  s.nucleus = Nucleus{32, 40, "72Ge"};
  s.force = with_program_conventions(force);
  s.coulomb = coulomb;
  s.method = Method::Program;
  s.channels = 7;
  s.ndim = ndim;
  s.b = b;
  s.basis_iterations = n;
  s.mesh_iterations = m < 1 ? 0 : m;
  s.tolerance = 0.0;
  s.mesh.match = 5.0;
  return s;
}

double oscillator_length(const Settings& s) {
  return s.b ? *s.b : 1.005 * std::pow(static_cast<double>(s.nucleus.A()), 1.0 / 6.0);
}

std::string settings_problem(const Settings& s) {
  if (const std::string f = force_problem(s.force); !f.empty()) return "force: " + f;
  if (s.nucleus.Z < 2 || s.nucleus.N < 2 || s.nucleus.Z > kMaxZ) return "the nucleus needs 2 <= Z <= 120 and N >= 2";
  if (s.method == Method::Grid) {
    if (!(s.accuracy > 0.0)) return "the accuracy must be positive";
    if (!(s.step >= 0.0) || !(s.box >= 0.0)) return "the step and the box must not be negative";
    if (s.step > 0.0 && s.box > 0.0 && s.box < 10.0 * s.step) return "the box needs at least 10 steps";
    if (s.max_iterations < 1) return "the iterations must be at least 1";
    if (s.pairing.mode != PairingMode::Off && s.pairing.mode != PairingMode::ConstantGap &&
        (!(s.pairing.strength_p <= 0.0) || !(s.pairing.strength_n <= 0.0)))
      return "the pairing strengths must be negative (attractive), or 0 for the force's own";
    return {};
  }
  if (s.force.centre_of_mass == CentreOfMass::TwoBody)
    return "the two-body centre-of-mass correction of the force " + s.force.name +
           " is evaluated by the grid calculation only (method grid, or the force with another --cm)";
  if (s.ndim < 1) return "ndim must be at least 1";
  if (s.b && !std::isfinite(*s.b)) return "the oscillator length must be a finite number";
  if (s.basis_iterations < 1) return "the basis iterations must be at least 1";
  if (s.mesh_iterations < 0) return "the mesh iterations must not be negative";
  if (!(s.basis_mixing > 0.0 && s.basis_mixing <= 1.0)) return "the basis mixing must lie in (0, 1]";
  if (!(s.mesh_mixing > 0.0 && s.mesh_mixing <= 1.0)) return "the mesh mixing must lie in (0, 1]";
  const MeshGeometry& g = s.mesh;
  if (g.steps_inside < 1 || g.steps_outside < 1) return "the mesh needs at least one step on each side";
  if (g.match != 0.0 && !(g.inner < g.match && g.match < g.outer))
    return "the mesh needs inner < match < outer (or match 0, chosen automatically)";
  if (g.match == 0.0)
    for (double m : kMatchRadii)
      if (!(g.inner < m && m < g.outer)) return "the automatic matching radii need inner < 3.5 fm and outer > 6 fm";
  if (!(s.tolerance >= 0.0)) return "the tolerance must not be negative";
  if (s.channels < 0 || s.channels > kMaxChannels) return "channels must lie between 0 and 13";
  if (!(g.residual > 0.0)) return "the residual must be positive";
  return {};
}

Calculation prepare(const Settings& settings, const Execution& execution) {
  const std::string problem = settings_problem(settings);
  if (!problem.empty()) throw Error(ErrorKind::InvalidSettings, problem);
  Calculation c;
  c.settings = settings;
  c.settings.method = Method::Program;
  c.settings.b = oscillator_length(settings);
  const Settings& s = c.settings;
  Result& res = c.result;
  res.settings = s;
  res.nucleus = s.nucleus;
  if (res.nucleus.name.empty()) res.nucleus.name = nucleus_name(res.nucleus.Z, res.nucleus.N);
  const int highest = highest_channel(res.nucleus);
  if (s.channels != 0 && (s.channels < highest || s.channels > kMaxChannels))
    throw Error(ErrorKind::InvalidSettings, "channels must lie between " + std::to_string(highest) +
                                                " (the highest occupied channel of " + res.nucleus.name +
                                                ") and " + std::to_string(kMaxChannels));
  res.channels = channel_table(s.channels == 0 ? highest : s.channels);
  res.ndim = s.ndim;
  res.functional = make_functional(s.force, s.coulomb, res.nucleus.A());
  c.threads.max_threads = execution.threads;
  c.threads.min_work = execution.min_parallel_work;
  return c;
}

void run_basis_stage(Calculation& c, Observer* observer) {
  const Settings& s = c.settings;
  Result& res = c.result;
  const ChannelTable& ch = res.channels;
  if (observer != nullptr) observer->stage_started(Stage::Basis);
  allocate_run_arrays(s.ndim, ch.nlj, s.mesh.steps_inside + s.mesh.steps_outside + 1, c.arrays);
  res.energies = Array3(s.ndim, ch.nlj, 2);
  res.occupations = Array3(s.ndim, ch.nlj, 2);
  res.radial.resize(kRadialRows);
  res.last_stage = Stage::Basis;
  basis_stage(s, res.functional, c.threads, res.nucleus, ch, c.arrays, res, observer);
  for (int k = 1; k <= ch.nlj; ++k)
    for (int i = 1; i <= s.ndim; ++i) {
      res.occupations(i, k, 1) = c.arrays.occ(Isospin::Proton, i, k);
      res.occupations(i, k, 2) = c.arrays.occ(Isospin::Neutron, i, k);
    }
}

void run_mesh_stage(Calculation& c, Observer* observer) {
  if (observer != nullptr) observer->stage_started(Stage::Mesh);
  allocate_wave_functions(c.arrays);
  c.result.last_stage = Stage::Mesh;
  if (c.settings.mesh.match != 0.0) {
    c.result.upper = mesh_stage(c.settings, c.result.functional, c.threads, c.result.channels, c.arrays, c.result, observer);
    return;
  }
  // Automatic matching radius: the stage starts again from the basis
  // solution with the next radius when a level's search fails.
  const std::size_t tries = std::size(kMatchRadii);
  for (std::size_t t = 0; t < tries; ++t) {
    c.settings.mesh.match = kMatchRadii[t];
    c.result.settings.mesh.match = kMatchRadii[t];
    c.result.mesh_history.clear();
    c.result.mesh_converged = false;
    try {
      c.result.upper =
          mesh_stage(c.settings, c.result.functional, c.threads, c.result.channels, c.arrays, c.result, observer);
      return;
    } catch (const Error& e) {
      const bool search_failed = e.kind() == ErrorKind::IntegrationFailed || e.kind() == ErrorKind::NoConvergence;
      if (!search_failed || t + 1 == tries) throw;
      if (observer != nullptr) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "A level's search failed with the matching radius at %.1f fm; the mesh stage starts "
                      "again with %.1f fm.",
                      kMatchRadii[t], kMatchRadii[t + 1]);
        observer->warning(MessageLine::plain(text));
        observer->stage_started(Stage::Mesh);
      }
    }
  }
}

void fill_result_tables(Calculation& c) {
  if (c.result.last_stage == Stage::Basis)
    basis_tables(c.settings, c.result.functional, c.threads, c.result.channels, c.arrays, c.result);
  else
    mesh_tables(c.settings, c.result.functional, c.threads, c.result.channels, c.arrays, c.result);
}

Result run(const Settings& settings, Observer* observer, const Execution& execution) {
  try {
    if (settings.method == Method::Grid) return run_grid(settings, observer, execution);
    const auto start = std::chrono::steady_clock::now();
    Calculation c = prepare(settings, execution);
    // The observer decides on the threads of the run's teams.
    if (observer != nullptr) c.threads.start_team = [observer](int wanted) { return observer->starting_team(wanted); };
    const auto seconds = [](auto from) {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    const auto basis_start = std::chrono::steady_clock::now();
    run_basis_stage(c, observer);
    c.result.seconds.basis = seconds(basis_start);
    if (settings.mesh_iterations >= 1) {
      const auto mesh_start = std::chrono::steady_clock::now();
      run_mesh_stage(c, observer);
      c.result.seconds.mesh = seconds(mesh_start);
    }
    fill_result_tables(c);
    Result& r = c.result;
    const bool converged = r.last_stage == Stage::Basis ? r.basis_converged : r.mesh_converged;
    r.termination.kind = converged ? Termination::Kind::Converged : Termination::Kind::IterationLimit;
    r.termination.message = converged ? "the energy changed by less than the tolerance"
                                      : "the last iteration ran without meeting the tolerance";
    r.self_consistency = r.total() - (r.single_particle_sum() + r.terms.coulomb_exchange / 3.0);
    r.seconds.total = seconds(start);
    return std::move(c.result);
  } catch (const AllocationFailure& e) {
    throw allocation_error(e.bytes);
  } catch (const std::bad_alloc&) {
    throw allocation_error(0);
  }
}

}  // namespace shf
