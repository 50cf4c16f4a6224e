#pragma once
// Skyrme mean fields of the oscillator-basis stage at one radius: central
// field U_q (protons with Coulomb), spin-orbit form factor W_q, effective
// mass m*_q, kinetic factor f_q = hbar^2/2m*_q and its radial derivative.
// The force, its couplings, the masses and the Coulomb treatment come from the
// Model.
//
// As for the densities there are three ways in, all equal to the bit:
//  * at r, with the density matrices (each call evaluates its densities);
//  * at a filled BasisPoint (densities from the point's radial tables);
//  * the *_from formulas, from densities already computed at the radius
//    (e.g. one local_densities call per quadrature node feeding all fields).
#include "basis/densities.hpp"
#include "model/channels.hpp"
#include "model/model.hpp"
#include "numerics/farray.hpp"

namespace shf {

// ---- at r ----

// npt Coulomb nodes xg, weights wg and proton density rhop_g at the nodes.
// Results: U_p + V_C, U_n, U_p (MeV).
void potential_u(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, int npt, const double* xg, const double* wg,
                 const double* rhop_g, double r, double& up_c, double& un, double& up);
// W_p, W_n (MeV fm).
void potential_w(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
                 const Array3& rhomat_n, double r, double& wp, double& wn);
// m*_p, m*_n (MeV).
void mstar(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
           const Array3& rhomat_n, double r, double& mp, double& mn);
// f_p, f_n = hbar^2/2m*_q with the centre-of-mass factor (MeV fm^2).
void kinefact(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
              const Array3& rhomat_n, double r, double& fp, double& fn);
// df_p/dr, df_n/dr (MeV fm).
void ddrkinef(const Model& m, const ChannelTable& ch, int ndim, double b, const Array3& rhomat_p,
              const Array3& rhomat_n, double r, double& dfp, double& dfn);

// ---- at a filled BasisPoint (the Coulomb radius is pt.r) ----

void potential_u(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, int npt, const double* xg, const double* wg,
                 const double* rhop_g, double& up_c, double& un, double& up);
void potential_w(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
                 const Array3& rhomat_n, double& wp, double& wn);
void mstar(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
           const Array3& rhomat_n, double& mp, double& mn);
void kinefact(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
              const Array3& rhomat_n, double& fp, double& fn);
void ddrkinef(const Model& m, const ChannelTable& ch, const BasisPoint& pt, const Array3& rhomat_p,
              const Array3& rhomat_n, double& dfp, double& dfn);

// ---- from densities at the radius ----

// Reads d.rho, d.tau, d.laprho, d.divj (all three components each). The
// Coulomb potential is computed at radius r from the given source with
// rho_p(r) = d.rho.p when the Coulomb switch is 1.
void potential_u_from(const Model& m, const LocalDensities& d, int npt, const double* xg, const double* wg,
                      const double* rhop_g, double r, double& up_c, double& un, double& up);
// The same with the Coulomb potential vc given (0 when the switch is off).
void potential_u_from(const Model& m, const LocalDensities& d, double vc, double& up_c, double& un, double& up);
// Reads d.ddrrho and d.j.
void potential_w_from(const Model& m, const LocalDensities& d, double& wp, double& wn);
// rho_p, rho_n and the total rho.
void mstar_from(const Model& m, const DensityValue& rho, double& mp, double& mn);
void kinefact_from(const Model& m, const DensityValue& rho, double& fp, double& fn);
// d rho/dr: proton, neutron and total.
void ddrkinef_from(const Model& m, const DensityValue& ddrrho, double& dfp, double& dfn);

}  // namespace shf
