#include "mesh/field_table.hpp"

#include <algorithm>

namespace shf {

namespace {

// Remembers the radii asked for; the fields it hands back only keep the
// integration finite (they play no part in which radii are visited).
struct RadiusRecorder final : FieldSource {
  std::vector<double>* radii;
  void at(int, double r, double& U, double& W, double& f, double& fp) const override {
    radii->push_back(r);
    U = 0.0;
    W = 0.0;
    f = 1.0;
    fp = 0.0;
  }
};

}  // namespace

FieldTable::FieldTable(const MeshWaves& w, const CoulombSource& c, int ii, double rs, double rmax, double rm,
                       int n_inner, int n_outer)
    : w_(w), c_(c), ii_(ii), rs_(rs), rmax_(rmax), rm_(rm), n_inner_(n_inner), n_outer_(n_outer) {
  std::vector<double> radii;
  RadiusRecorder rec;
  rec.radii = &radii;
  const RkContext ctx{w, c, ii, 1, 0.0, &rec};
  std::vector<double> xx(std::max(n_inner, n_outer) + 1), y(3 * xx.size());
  const double in[2] = {rs, 1.0}, out[2] = {0.0, -1e-10};
  rkdumb(ctx, rs, rm, n_inner, in, derivs, xx.data(), y.data());
  rkdumb(ctx, rmax, rm, n_outer, out, derivs, xx.data(), y.data());

  seq_.resize(radii.size());
  for (std::size_t k = 0; k < radii.size(); ++k) {
    Entry& e = seq_[k];
    e.r = radii[k];
    // A radius met before has its fields already.
    if (k > 0 && radii[k] == radii[k - 1]) {
      e = seq_[k - 1];
      continue;
    }
    MeshDensities d;
    mesh_densities_at(w, e.r, d);
    mesh_fields_from(*w.model, d, c, ii, e.r, e.U, e.W, e.f, e.fp);
  }
  // The coefficients of every channel at every entry, as alphabeta forms them.
  const std::size_t size = seq_.size();
  rest_.reset(new double[static_cast<std::size_t>(w.ch.nlj) * size]);
  f_beta_.reset(new double[2 * size]);
  for (std::size_t k = 0; k < size; ++k) {
    f_beta_[2 * k] = seq_[k].f;
    f_beta_[2 * k + 1] = -(seq_[k].fp / seq_[k].f);
  }
  for (int ich = 1; ich <= w.ch.nlj; ++ich) {
    const int l = w.ch.l(ich);
    const double kappa = channel_kappa(w.ch, ich);
    double* rest = &rest_[(static_cast<std::size_t>(ich) - 1) * size];
    for (std::size_t k = 0; k < size; ++k) {
      const Entry& e = seq_[k];
      rest[k] = alpha_rest(l, kappa, e.r, e.U, e.W, e.f, e.fp);
    }
  }

  sorted_.resize(seq_.size());
  for (std::size_t k = 0; k < sorted_.size(); ++k) sorted_[k] = k;
  std::stable_sort(sorted_.begin(), sorted_.end(), [&](std::size_t a, std::size_t b) { return seq_[a].r < seq_[b].r; });
}

long FieldTable::find(double r) const {
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), r,
                                   [&](std::size_t k, double v) { return seq_[k].r < v; });
  if (it == sorted_.end() || seq_[*it].r != r) return -1;
  return static_cast<long>(*it);
}

void FieldTable::at(int ii, double r, double& U, double& W, double& f, double& fp) const {
  const long k = ii == ii_ ? find(r) : -1;
  if (k < 0) {
    mesh_fields_at(w_, c_, ii, r, U, W, f, fp);
    return;
  }
  const Entry& e = seq_[static_cast<std::size_t>(k)];
  U = e.U;
  W = e.W;
  f = e.f;
  fp = e.fp;
}

bool FieldTable::coefficients(int ii, int ich, double r, double c[3]) const {
  if (ii != ii_ || ich < 1 || ich > w_.ch.nlj) return false;
  const long k = find(r);
  if (k < 0) return false;
  const std::size_t at = static_cast<std::size_t>(k);
  c[0] = rest_[(static_cast<std::size_t>(ich) - 1) * seq_.size() + at];
  c[1] = f_beta_[2 * at];
  c[2] = f_beta_[2 * at + 1];
  return true;
}

bool FieldTable::first_entry(int ii, double x1, double x2, int nstep, std::size_t& k0) const {
  if (ii != ii_ || x2 != rm_) return false;
  // The recorded calls: 4 per step (x, x + h/2 twice, x + h), then x2.
  if (x1 == rs_ && nstep == n_inner_)
    k0 = 0;
  else if (x1 == rmax_ && nstep == n_outer_)
    k0 = 4 * static_cast<std::size_t>(n_inner_) + 1;
  else
    return false;
  return true;
}

namespace {

// dydr = (y', alpha y + beta y') with alpha = (c0 - e) / c1, beta = c2.
template <class T, class C>
inline void derivs_from(const C& c0, double c1, double c2, const T& e, const T* v, T* d) {
  const T alpha = (c0 - e) / c1;
  d[0] = v[1];
  d[1] = alpha * v[0] + c2 * v[1];
}

}  // namespace

bool FieldTable::integrate(const RkContext& ctx, double x1, double x2, int nstep, const double vstart[2], double* xx,
                           double* y) const {
  std::size_t at;
  if (ctx.ich < 1 || ctx.ich > w_.ch.nlj || !first_entry(ctx.ii, x1, x2, nstep, at)) return false;
  const double* rest = &rest_[(static_cast<std::size_t>(ctx.ich) - 1) * seq_.size()];
  const double e = ctx.e;
  // derivs at the next recorded radius, which must be r; anything else
  // abandons the integration (rkdumb then does it itself).
  auto derivs_at = [&](double r, const double* v, double* d) {
    if (seq_[at].r != r) return false;
    const double* fb = &f_beta_[2 * at];
    derivs_from(rest[at], fb[0], fb[1], e, v, d);
    ++at;
    return true;
  };
  return rkdumb_steps(derivs_at, x1, x2, nstep, vstart, xx, y, ctx.warnings);
}

static_assert(kLanes == 2, "the coefficients below fill two lanes");

bool FieldTable::integrate_lanes(int ii, const int ich[kLanes], const Lanes& e, double x1, double x2, int nstep,
                                 const Lanes vstart[2], double* xx, Lanes* y, Warnings* warnings) const {
  std::size_t at;
  if (!first_entry(ii, x1, x2, nstep, at)) return false;
  const double* rest[kLanes];
  for (int k = 0; k < kLanes; ++k) {
    if (ich[k] < 1 || ich[k] > w_.ch.nlj) return false;
    rest[k] = &rest_[(static_cast<std::size_t>(ich[k]) - 1) * seq_.size()];
  }
  auto derivs_at = [&](double r, const Lanes* v, Lanes* d) {
    if (seq_[at].r != r) return false;
    // f and beta are the same in every lane.
    const double* fb = &f_beta_[2 * at];
    const Lanes c0 = {rest[0][at], rest[1][at]};
    derivs_from(c0, fb[0], fb[1], e, v, d);
    ++at;
    return true;
  };
  return rkdumb_steps(derivs_at, x1, x2, nstep, vstart, xx, y, warnings);
}

}  // namespace shf
