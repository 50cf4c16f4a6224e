#pragma once
// The mean fields of one isospin at every radius the shooting integrations
// visit. The outward and inward integrations of every level and every Newton
// step take the same abscissae (they depend only on the integration
// geometry), and the fields are frozen during a wave-function update, so the
// fields are evaluated once per abscissa and then read back: the values are
// exactly those the mean-field routines return at that radius.
#include <memory>
#include <optional>
#include <vector>

#include "mesh/fields_rk.hpp"
#include "numerics/lanes.hpp"
#include "mesh/radial_equation.hpp"
#include "mesh/shooting_points.hpp"

namespace shf {

class FieldTable final : public FieldSource {
 public:
  // Records the abscissae of the two integrations of the shooting search and
  // evaluates U, W, f, f' of isospin ii at each of them.
  FieldTable(const MeshWaves& w, const CoulombSource& c, int ii, double rs, double rmax, double rm, int n_inner,
             int n_outer);
  // The same at abscissae recorded before (on the mesh of w).
  FieldTable(const MeshWaves& w, const CoulombSource& c, int ii, std::shared_ptr<const ShootingPoints> points);

  // The tables of both isospins (tables[0] protons, tables[1] neutrons) at
  // once, with the same values: the densities at each abscissa are
  // interpolated once for both, and the abscissae are shared out among a
  // team of `threads` in consecutive ranges.
  static void build_pair(const MeshWaves& w, const CoulombSource& c, std::shared_ptr<const ShootingPoints> points,
                         int threads, std::optional<FieldTable> (&tables)[2]);

  struct Unfilled {};
  // The storage only; every entry is then set or copied once.
  FieldTable(const MeshWaves& w, const CoulombSource& c, int ii, std::shared_ptr<const ShootingPoints> points,
             Unfilled);

  // Fields at r: read from the table, or evaluated afresh at a radius the
  // table does not hold.
  void at(int ii, double r, double& U, double& W, double& f, double& fp) const override;

  // {alpha_rest, f, beta} of channel ich at r; false for a radius or an
  // isospin the table does not hold.
  bool coefficients(int ii, int ich, double r, double c[3]) const override;

  // The outward or inward integration of the shooting search, reading the
  // coefficients of each step in the order they were recorded.
  bool integrate(const RkContext& ctx, double x1, double x2, int nstep, const double vstart[2], double* xx,
                 double* y) const override;

  // The same integration for the energies in the W lanes of e (V: Lanes,
  // or Lanes4 inside code compiled for 256-bit registers), lane k in
  // channel ich[k]; y holds (nstep+1) x 3 lane vectors in the layout of
  // rkdumb's y. The warnings are those of one integration.
  template <class V, int W>
  bool integrate_lanes(int ii, const int* ich, const V& e, double x1, double x2, int nstep, const V vstart[2],
                       double* xx, V* y, Warnings* warnings) const;

 private:
  struct Entry {
    double r, U, W, f, fp;
  };
  // Position in seq_ of the first call of the integration from x1 to x2 in
  // nstep steps for isospin ii; false when the table does not hold it.
  bool first_entry(int ii, double x1, double x2, int nstep, std::size_t& k0) const;
  // Position of r in seq_, or -1.
  long find(double r) const;
  // Entry k from the densities at its radius (fields and coefficients), or
  // as a copy of entry k-1 at the same radius.
  void set_entry(std::size_t k, const MeshDensities& d);
  // Entry k from its fields, evaluated before.
  void set_entry(std::size_t k, const MeshFields& fields);
  void copy_entry(std::size_t k);

  const MeshWaves& w_;
  const CoulombSource& c_;
  int ii_;
  std::shared_ptr<const ShootingPoints> points_;
  std::vector<Entry> seq_;  // in the order the integrations ask
  // alpha_rest of channel ich at entry k: rest_[(ich-1) * size + k]; f and
  // beta (the same in every channel) at entry k: f_beta_[2k], f_beta_[2k+1].
  // Every value is written once, so the storage is not cleared first.
  std::unique_ptr<double[]> rest_, f_beta_;
  std::vector<double> kappa_;  // channel_kappa of channel ich at [ich-1]
};

// dydr = (y', alpha y + beta y') with alpha = (c0 - e) / c1, beta = c2.
template <class T, class C>
inline void derivs_from_coefficients(const C& c0, double c1, double c2, const T& e, const T* v, T* d) {
  const T alpha = (c0 - e) / c1;
  d[0] = v[1];
  d[1] = alpha * v[0] + c2 * v[1];
}

template <class V, int W>
bool FieldTable::integrate_lanes(int ii, const int* ich, const V& e, double x1, double x2, int nstep,
                                 const V vstart[2], double* xx, V* y, Warnings* warnings) const {
  std::size_t at;
  if (!first_entry(ii, x1, x2, nstep, at)) return false;
  const double* rest[W];
  for (int k = 0; k < W; ++k) {
    if (ich[k] < 1 || ich[k] > w_.ch.nlj) return false;
    rest[k] = &rest_[(static_cast<std::size_t>(ich[k]) - 1) * seq_.size()];
  }
  auto derivs_at = [&](double r, const V* v, V* d) {
    if (seq_[at].r != r) return false;
    // f and beta are the same in every lane.
    const double* fb = &f_beta_[2 * at];
    V c0;
    for (int k = 0; k < W; ++k) c0[k] = rest[k][at];
    derivs_from_coefficients(c0, fb[0], fb[1], e, v, d);
    ++at;
    return true;
  };
  return rkdumb_steps(derivs_at, x1, x2, nstep, vstart, xx, y, warnings);
}

}  // namespace shf
