#include "engine/observables.hpp"

#include <cmath>

#include "model/constants.hpp"

namespace shf {

namespace {

// 4 pi int f(r) r^2 dr on the profile's rule.
template <typename F>
double volume_integral(const DensityProfile& p, F&& f) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.r.size(); ++i) s += p.w[i] * p.r[i] * p.r[i] * f(i);
  return 4.0 * kPi * s;
}

}  // namespace

Radii radii_of(const DensityProfile& p, int Z, int N) {
  const auto mean_square = [&](auto density) {
    const double norm = volume_integral(p, [&](std::size_t i) { return density(p.d[i]); });
    const double r2 = volume_integral(p, [&](std::size_t i) { return density(p.d[i]) * p.r[i] * p.r[i]; });
    return norm > 0.0 ? r2 / norm : 0.0;
  };
  const double rp2 = mean_square([](const LocalDensities& d) { return d.rho.p; });
  const double rn2 = mean_square([](const LocalDensities& d) { return d.rho.n; });
  const double rm2 = mean_square([](const LocalDensities& d) { return d.rho.t; });
  Radii r;
  r.proton = std::sqrt(rp2);
  r.neutron = std::sqrt(rn2);
  r.matter = std::sqrt(rm2);
  const double rch2 = rp2 + kProtonChargeRadius * kProtonChargeRadius +
                      (Z > 0 ? static_cast<double>(N) / Z : 0.0) * kNeutronMeanSquareChargeRadius + kDarwinFoldy;
  r.charge = std::sqrt(rch2);
  r.neutron_skin = r.neutron - r.proton;
  return r;
}

EnergyTerms energy_terms(const Model& m, const DensityProfile& p) {
  const SkyrmeParameters& s = m.force;
  const Couplings& c = m.couplings;
  const double hc2 = kHbarc * kHbarc;
  const double cm = 1.0 - 1.0 / static_cast<double>(m.A);
  const double e2 = kHbarc / kInvAlpha;
  EnergyTerms t;
  t.kinetic = volume_integral(p, [&](std::size_t i) {
    return (hc2 / (2.0 * m.mass_p) * p.d[i].tau.p + hc2 / (2.0 * m.mass_n) * p.d[i].tau.n) * cm;
  });
  t.t0 = volume_integral(p, [&](std::size_t i) {
    const DensityValue& r = p.d[i].rho;
    const double sq = r.p * r.p + r.n * r.n;
    return s.t0 / 2.0 * ((1.0 + s.x0 / 2.0) * r.t * r.t - (s.x0 + 0.5) * sq);
  });
  t.t3 = volume_integral(p, [&](std::size_t i) {
    const DensityValue& r = p.d[i].rho;
    if (r.t <= 0.0) return 0.0;
    const double sq = r.p * r.p + r.n * r.n;
    return s.t3 / 12.0 * std::pow(r.t, s.alpha) * ((1.0 + s.x3 / 2.0) * r.t * r.t - (s.x3 + 0.5) * sq);
  });
  t.effective_mass = volume_integral(p, [&](std::size_t i) {
    const LocalDensities& d = p.d[i];
    return c.b1 * d.rho.t * d.tau.t - c.b2 * (d.rho.p * d.tau.p + d.rho.n * d.tau.n);
  });
  t.gradient = volume_integral(p, [&](std::size_t i) {
    const LocalDensities& d = p.d[i];
    return c.c1 / 2.0 * d.rho.t * d.laprho.t + c.c2 / 2.0 * (d.rho.p * d.laprho.p + d.rho.n * d.laprho.n);
  });
  t.spin_orbit = volume_integral(p, [&](std::size_t i) {
    const LocalDensities& d = p.d[i];
    return -c.w * (d.rho.t * d.divj.t + d.rho.p * d.divj.p + d.rho.n * d.divj.n);
  });
  t.j2 = volume_integral(p, [&](std::size_t i) {
    const LocalDensities& d = p.d[i];
    return (s.t1 - s.t2) / 16.0 * (d.j.p * d.j.p + d.j.n * d.j.n) - (s.t1 * s.x1 + s.t2 * s.x2) / 16.0 * d.j.t * d.j.t;
  });
  if (m.coulomb_on()) {
    t.coulomb_direct = volume_integral(p, [&](std::size_t i) { return 0.5 * p.d[i].rho.p * p.coulomb_direct[i]; });
    if (m.exchange_on())
      t.coulomb_exchange = volume_integral(p, [&](std::size_t i) {
        const double rp = p.d[i].rho.p;
        return rp > 0.0 ? -0.75 * std::cbrt(3.0 / kPi) * e2 * std::pow(rp, 4.0 / 3.0) : 0.0;
      });
  }
  return t;
}

}  // namespace shf
