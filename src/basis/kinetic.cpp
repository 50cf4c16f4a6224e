#include "basis/kinetic.hpp"

#include "basis/fields.hpp"
#include "numerics/parallel.hpp"
#include "numerics/gauss.hpp"

namespace shf {

namespace {

constexpr int kNpt = 96;

// One channel's block of T_q from the node tables f, df. The three
// integrals of an element are summed side by side, each in node order as
// gaussmain sums them (independent chains, so they overlap in the pipeline).
void kinetic_block(int l, int ndim, const NodeFunctions& nf, const double* x, const double* w, const double* f,
                   const double* df, Array3& t, int k) {
  const double dl = l, dl1 = l + 1;
  for (int mu = 0; mu < ndim; ++mu) {
    for (int nu = 0; nu <= mu; ++nu) {
      double i1 = 0.0, i2 = 0.0, i3 = 0.0;
      for (int i = 0; i < kNpt; ++i) {
        const double x2 = x[i] * x[i];
        // x^2 f R_mu P_nu
        const double w1 = x2 * f[i] * nf.r(mu, i) * nf.p(nu, i);
        // R_nu [(R_mu x^2 l (l+1)) / x^2] f
        const double w2 = nf.r(nu, i) * (nf.r(mu, i) * x2 * dl * dl1 / x2) * f[i];
        // x^2 f' R_mu R'_nu
        const double w3 = x2 * df[i] * nf.r(mu, i) * nf.dr(nu, i);
        i1 = i1 + w1 * w[i];
        i2 = i2 + w2 * w[i];
        i3 = i3 + w3 * w[i];
      }
      const double v = (i1 + i2) - i3;
      t(mu + 1, nu + 1, k) = v;
      t(nu + 1, mu + 1, k) = v;
    }
  }
}

}  // namespace

void calckine(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p, const Array3& rhomat_n,
              Array3& tkin_p, Array3& tkin_n, const BasisNodes* nodes, const NodeDensities* dens) {
  double xs[kNpt], ws[kNpt];
  if (nodes == nullptr) gausabnew(xs, ws, 0.0, 25.0, 1.0, kNpt);
  const double* x = nodes ? nodes->x : xs;
  const double* w = nodes ? nodes->w : ws;

  double fp[kNpt], fn[kNpt], dfp[kNpt], dfn[kNpt];
  // Terms of the node loop: two densities per node, or table reads.
  const double node_work = (nodes && dens) ? 96.0 : 96.0 * 4.0 * ch.nlj * ndim * ndim;
  parallel_for(kNpt, m.threads.team(8, node_work), [&](int i) {
    if (nodes && dens) {
      kinefact_from(m, dens->at[i].rho, fp[i], fn[i]);
      ddrkinef_from(m, dens->at[i].ddrrho, dfp[i], dfn[i]);
    } else if (nodes) {
      kinefact(m, ch, nodes->points[i], rhomat_p, rhomat_n, fp[i], fn[i]);
      ddrkinef(m, ch, nodes->points[i], rhomat_p, rhomat_n, dfp[i], dfn[i]);
    } else {
      kinefact(m, ch, ndim, b, rhomat_p, rhomat_n, x[i], fp[i], fn[i]);
      ddrkinef(m, ch, ndim, b, rhomat_p, rhomat_n, x[i], dfp[i], dfn[i]);
    }
  });

  // Terms of the matrix elements: three 96-point integrands per element.
  const double work = 3.0 * kNpt * ch.nlj * ndim * (ndim + 1);
  auto block = [&](int k, const double* f, const double* df, Array3& t) {
    NodeFunctions fresh;
    if (nodes == nullptr) fresh.fill(ch.l(k), ndim, b, x, kNpt);
    kinetic_block(ch.l(k), ndim, nodes ? nodes->channels[k - 1] : fresh, x, w, f, df, t, k);
  };
  // One unit per isospin and channel.
  parallel_for(2 * ch.nlj, m.threads.team(kWidestTeam, work), [&](int u) {
    const int k = u % ch.nlj + 1;
    if (u < ch.nlj)
      block(k, fp, dfp, tkin_p);
    else
      block(k, fn, dfn, tkin_n);
  });
}

}  // namespace shf
