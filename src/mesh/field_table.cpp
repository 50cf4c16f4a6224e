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

// Where the last lookup of this thread ended: the integrations ask for the
// radii in the recorded order, so the next one is usually the next entry.
thread_local const void* last_table = nullptr;
thread_local std::size_t next_entry = 0;

}  // namespace

FieldTable::FieldTable(const MeshWaves& w, const CoulombSource& c, int ii, double rs, double rmax, double rm,
                       int n_inner, int n_outer)
    : w_(w), c_(c), ii_(ii) {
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
    mesh_fields_at(w, c, ii, e.r, e.U, e.W, e.f, e.fp);
  }
  sorted_.resize(seq_.size());
  for (std::size_t k = 0; k < sorted_.size(); ++k) sorted_[k] = k;
  std::stable_sort(sorted_.begin(), sorted_.end(), [&](std::size_t a, std::size_t b) { return seq_[a].r < seq_[b].r; });
}

const FieldTable::Entry* FieldTable::find(double r) const {
  if (last_table == this && next_entry < seq_.size() && seq_[next_entry].r == r) return &seq_[next_entry++];
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), r,
                                   [&](std::size_t k, double v) { return seq_[k].r < v; });
  if (it == sorted_.end() || seq_[*it].r != r) return nullptr;
  last_table = this;
  next_entry = *it + 1;
  return &seq_[*it];
}

void FieldTable::at(int ii, double r, double& U, double& W, double& f, double& fp) const {
  const Entry* e = ii == ii_ ? find(r) : nullptr;
  if (e == nullptr) {
    mesh_fields_at(w_, c_, ii, r, U, W, f, fp);
    return;
  }
  U = e->U;
  W = e->W;
  f = e->f;
  fp = e->fp;
}

}  // namespace shf
