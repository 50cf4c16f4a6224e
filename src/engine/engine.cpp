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
#include "basis/hamiltonian.hpp"
#include "basis/levels.hpp"
#include "basis/node_densities.hpp"
#include "basis/starting_occupations.hpp"
#include "engine/observables.hpp"
#include "engine/run_arrays.hpp"
#include "engine/stages.hpp"
#include "functional/coulomb.hpp"
#include "functional/mean_fields.hpp"
#include "mesh/levels_on_mesh.hpp"
#include "mesh/mesh_densities.hpp"
#include "mesh/mesh_energies.hpp"
#include "mesh/mesh_fields.hpp"
#include "mesh/shooting_points.hpp"
#include "mesh/update.hpp"
#include "numerics/standard_rule.hpp"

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

// Oscillator-basis stage: the starting occupations, then n iterations of
// density update, matrices, levels and energies.
void basis_stage(const Settings& s, const BasisProblem& p, const Nucleus& nucleus, BasisState& st, Result& res,
                 Observer* observer) {
  const ChannelTable& ch = p.channels;
  const int ndim = p.ndim;
  // The table's shells, kept channel by channel; or the lowest levels of all
  // channels, filled again after every diagonalisation.
  const std::optional<ShellFilling> row = find_shell_filling(nucleus.Z, nucleus.N);
  const bool lowest = !row;
  st.occupations = row ? table_occupations(*row, ndim, ch.nlj) : oscillator_occupations(nucleus.Z, nucleus.N, ch, ndim);
  const auto refill = [&] {
    for (Isospin q : kIsospins) {
      LevelEnergies e{ndim, ch.nlj, {}};
      for (int k = 1; k <= ch.nlj; ++k)
        for (int i = 1; i <= ndim; ++i) e.e.push_back(st.energies[q](i, k));
      fill_lowest_levels(e, ch, q == Isospin::Proton ? nucleus.Z : nucleus.N, q, st.occupations);
    }
  };
  for (Isospin q : kIsospins) diagonal_density(st.occupations, q, st.density[q]);
  // The rule and the radial functions at its nodes, evaluated once for the run.
  BasisNodes nodes;
  nodes.build(ch, ndim, p.b, p.threads);
  free_kinetic_matrices(p, nodes, st);
  // The densities at the nodes, once for each new pair of density matrices.
  NodeDensities dens;
  dens.fill(p.threads, ch, nodes, st.density);
  hamiltonian_matrices(p, nodes, dens, st);
  // The levels of the starting matrices (the 72Ge program reports their
  // diagonalisation as part of its first density update).
  solve_levels(p.threads, st, lowest ? kLevelMessages : kFirstUpdateMessages);
  if (lowest) refill();
  const LevelWeights weights = lowest ? LevelWeights::Occupations : LevelWeights::ChannelTrace;

  for (int iter = 1; iter <= s.basis_iterations; ++iter) {
    p.threads.stop.check();
    mix_density_matrices(p.threads, s.basis_mixing, weights, st);
    dens.fill(p.threads, ch, nodes, st.density);
    hamiltonian_matrices(p, nodes, dens, st);
    solve_levels(p.threads, st);
    if (lowest) refill();
    IterationEnergies e;
    e.ehf = basis_hf_energy(p.functional, ch, st);
    e.er = basis_rearrangement_energy(p.functional, nodes, dens);
    if (record_iteration(Stage::Basis, iter, e, s.tolerance, res, observer)) break;
  }
}

// The profile of the 96-point rule on [0, upper]: its nodes and weights.
DensityProfile rule_profile(const GaussRule96& rule) {
  DensityProfile p;
  p.r.assign(rule.x, rule.x + GaussRule96::npt);
  p.w.assign(rule.w, rule.w + GaussRule96::npt);
  return p;
}

// The direct Coulomb potential at every node of the profile, from the
// proton density at the nodes of the rules between them (the profile's
// nodes are also the radii where the kernel 1/max(r, r') has its kink), the
// density given at those radii all at once.
template <class Densities>
void add_coulomb(DensityProfile& p, double upper, Densities&& proton_densities) {
  const CoulombGaps gaps = coulomb_gaps(p.r, upper);
  p.coulomb_direct = direct_coulomb_at_nodes(gaps, proton_densities(gaps.x));
}

// Bound or occupied levels, radii and energy terms.
void observables(const Functional& f, const DensityProfile& profile, Result& res) {
  res.radii = radii_of(profile, res.nucleus.Z, res.nucleus.N);
  res.terms = energy_terms(f, profile);
  const ChannelTable& ch = res.channels;
  res.levels.clear();
  for (Isospin q : kIsospins)
    for (int k = 1; k <= ch.nlj; ++k)
      for (int i = 1; i <= res.ndim; ++i) {
        const double e = res.energies(i, k, index_of(q) + 1), occ = res.occupations(i, k, index_of(q) + 1);
        if (!(e < 0.0) && occ == 0.0) continue;
        Level lv;
        lv.isospin = q;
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

// The radii of the result's rows.
std::vector<double> row_radii() {
  std::vector<double> radii(kRadialRows);
  for (int i = 0; i < kRadialRows; ++i) radii[static_cast<std::size_t>(i)] = i * 0.1;
  return radii;
}

// Levels and radial table from the oscillator-basis stage.
void basis_tables(const BasisProblem& p, const BasisState& st, Result& res) {
  const Functional& f = p.functional;
  const ChannelTable& ch = p.channels;
  for (int k = 1; k <= ch.nlj; ++k)
    for (int i = 1; i <= p.ndim; ++i)
      for (Isospin q : kIsospins) res.energies(i, k, index_of(q) + 1) = st.energies[q](i, k);
  // The densities at the nodes of the rule on [0, 25] fm and at the radii of
  // the rows, the radial functions at each point evaluated once, several
  // points side by side.
  const GaussRule96& rule = standard_rule();
  constexpr int npt = GaussRule96::npt;
  DensityProfile profile = rule_profile(rule);
  local_densities_of_points(p.threads, ch, basis_points(ch, p.ndim, p.b, rule.x, npt, p.threads), st.density,
                            profile.d);
  const std::vector<double> radii = row_radii();
  std::vector<LocalDensities> row_densities;
  local_densities_of_points(p.threads, ch, basis_points(ch, p.ndim, p.b, radii.data(), kRadialRows, p.threads),
                            st.density, row_densities);
  // The Coulomb potential of the protons at the nodes' densities.
  std::vector<double> sums(radii.size());
  if (f.coulomb_on()) {
    double rhop[npt];
    for (int i = 0; i < npt; ++i) rhop[i] = profile.d[static_cast<std::size_t>(i)].rho.p;
    ProtonCharge(npt, rule.x, rule.w, rhop).integrals(radii.data(), kRadialRows, sums.data());
  }
  for (std::size_t i = 0; i < radii.size(); ++i) {
    RadialRow& row = res.radial[i];
    row.r = radii[i];
    const LocalDensities& d = row_densities[i];
    row.rho_p = d.rho.p;
    row.rho_n = d.rho.n;
    row.rho = d.rho.t;
    const double vc = f.coulomb_on() ? coulomb_potential(f, sums[i], d.rho.p).total : 0.0;
    row.up = central_field(f, d, Isospin::Proton);
    row.un = central_field(f, d, Isospin::Neutron);
    row.up_c = row.up + vc;
    row.wp = spin_orbit_field(f, d, Isospin::Proton);
    row.wn = spin_orbit_field(f, d, Isospin::Neutron);
    row.mp = effective_mass(f, d.rho, Isospin::Proton);
    row.mn = effective_mass(f, d.rho, Isospin::Neutron);
  }
  add_coulomb(profile, 25.0, [&](const std::vector<double>& radii) {
    std::vector<LocalDensities> d;
    local_densities_of_points(p.threads, ch,
                              basis_points(ch, p.ndim, p.b, radii.data(), static_cast<int>(radii.size()), p.threads),
                              st.density, d);
    std::vector<double> rho_p(radii.size());
    for (std::size_t j = 0; j < radii.size(); ++j) rho_p[j] = d[j].rho.p;
    return rho_p;
  });
  observables(f, profile, res);
}

// Coordinate-space stage: the basis levels on the mesh, then m iterations of
// shooting. Returns the upper end of the integrals.
double mesh_stage(Calculation& c, Observer* observer) {
  const Settings& s = c.settings;
  const MeshGeometry& g = s.mesh;
  const MeshProblem p = c.mesh_problem();
  MeshState& mesh = c.mesh;
  mesh.r = mesh_points(g);
  basis_levels_on_mesh(c.basis_problem(), c.basis, mesh);
  // The densities of the wave functions at the mesh points, which each
  // update reads and then replaces with those of its new wave functions
  // (their bounds found on the way), and the abscissae of the searches on
  // this mesh, recorded once for the stage.
  LevelBounds bounds = level_bounds(mesh);
  MeshPointDensities densities;
  fill_mesh_point_densities(p, mesh, bounds, densities);
  const auto points = std::make_shared<const ShootingPoints>(shooting_points(g, mesh.r.data(), mesh.points()));
  Warnings warnings;
  for (int iter = 1; iter <= s.mesh_iterations; ++iter) {
    p.threads.stop.check();
    update_wave_functions(p, s.mesh_mixing, densities, points, mesh, bounds, warnings);
    report(observer, warnings);
    fill_mesh_point_densities(p, mesh, bounds, densities);
    IterationEnergies e;
    e.ehf = mesh_hf_energy(p, densities, mesh, warnings);
    report(observer, warnings);
    e.er = mesh_rearrangement_energy(p, densities, warnings);
    report(observer, warnings);
    if (record_iteration(Stage::Mesh, iter, e, s.tolerance, c.result, observer)) break;
  }
  const double last = mesh.r.back();
  if (last < g.outer && observer != nullptr)
    observer->warning(MessageLine::plain("Upper-end of integration is adjusted main."));
  return std::min(g.outer, last);
}

// Levels and radial table from the coordinate-space stage.
void mesh_tables(const Calculation& c, Result& res) {
  const MeshProblem p = c.mesh_problem();
  const Functional& f = p.functional;
  const MeshState& mesh = c.mesh;
  for (int k = 1; k <= p.channels.nlj; ++k)
    for (int i = 1; i <= p.ndim; ++i)
      for (Isospin q : kIsospins) res.energies(i, k, index_of(q) + 1) = mesh.energies[q](i, k);
  MeshPointDensities densities;
  fill_mesh_point_densities(p, mesh, level_bounds(mesh), densities);
  // The rule on [0, upper] and the protons' charge at its nodes.
  GaussRule96 own;
  const GaussRule96& rule = rule_on(res.upper, own);
  constexpr int npt = GaussRule96::npt;
  DensityProfile profile = rule_profile(rule);
  for (int i = 0; i < npt; ++i) profile.d.push_back(densities_at(densities, rule.x[i]));
  double rhop[npt];
  for (int i = 0; i < npt; ++i) rhop[i] = profile.d[static_cast<std::size_t>(i)].rho.p;
  const std::vector<double> radii = row_radii();
  std::vector<double> sums(radii.size());
  ProtonCharge(npt, rule.x, rule.w, rhop).integrals(radii.data(), kRadialRows, sums.data());
  for (std::size_t i = 0; i < radii.size(); ++i) {
    RadialRow& row = res.radial[i];
    row.r = radii[i];
    const LocalDensities d = densities_at(densities, row.r);
    row.rho_p = d.rho.p;
    row.rho_n = d.rho.n;
    row.rho = d.rho.t;
    const PerIsospin<RadialFields> fields = mesh_fields(f, d, sums[i]);
    row.up_c = fields.p.U;
    row.un = fields.n.U;
    row.up = central_field(f, d, Isospin::Proton);
    row.wp = fields.p.W;
    row.wn = fields.n.W;
    row.mp = effective_mass(f, d.rho, Isospin::Proton);
    row.mn = effective_mass(f, d.rho, Isospin::Neutron);
  }
  const double last = mesh.r.back();
  add_coulomb(profile, res.upper, [&](const std::vector<double>& radii) {
    std::vector<double> rho_p(radii.size());
    for (std::size_t j = 0; j < radii.size(); ++j) rho_p[j] = densities_at(densities, std::min(radii[j], last)).rho.p;
    return rho_p;
  });
  observables(f, profile, res);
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
  c.basis = allocate_basis_state(s.ndim, ch.nlj, s.mesh.points());
  res.energies = Array3(s.ndim, ch.nlj, 2);
  res.occupations = Array3(s.ndim, ch.nlj, 2);
  res.radial.resize(kRadialRows);
  res.last_stage = Stage::Basis;
  basis_stage(s, c.basis_problem(), res.nucleus, c.basis, res, observer);
  for (int k = 1; k <= ch.nlj; ++k)
    for (int i = 1; i <= s.ndim; ++i)
      for (Isospin q : kIsospins) res.occupations(i, k, index_of(q) + 1) = c.basis.occupations(q, i, k);
}

void run_mesh_stage(Calculation& c, Observer* observer) {
  if (observer != nullptr) observer->stage_started(Stage::Mesh);
  c.mesh = allocate_mesh_state(c.settings.ndim, c.result.channels.nlj, c.settings.mesh.points());
  c.result.last_stage = Stage::Mesh;
  if (c.settings.mesh.match != 0.0) {
    c.result.upper = mesh_stage(c, observer);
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
      c.result.upper = mesh_stage(c, observer);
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
    basis_tables(c.basis_problem(), c.basis, c.result);
  else
    mesh_tables(c, c.result);
}

Result run(const Settings& settings, Observer* observer, const Execution& execution) {
  try {
    if (settings.method == Method::Grid) return run_grid(settings, observer, execution);
    const auto start = std::chrono::steady_clock::now();
    Calculation c = prepare(settings, execution);
    // The observer decides on the threads of the run's teams.
    if (observer != nullptr) c.threads.start_team = [observer](int wanted) { return observer->starting_team(wanted); };
    // It is asked inside the long steps as well as after every iteration.
    if (observer != nullptr) c.threads.stop = StopCheck([observer] { return observer->should_stop(); });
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
