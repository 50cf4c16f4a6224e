#pragma once
// Normalised radial functions of the three-dimensional harmonic oscillator
// R_nl(r) with length b, and derived quantities at one radius.

namespace shf {

// Several of R_nl(r) [fm^-3/2], dR_nl/dr [fm^-5/2], d2R_nl/dr2 [fm^-7/2] and
// -(R'' + 2R'/r) [fm^-7/2] at one radius in one call, sharing the work that
// does not depend on the function (normalisation, powers, gamma values):
// each value has the bits of its own sum. `want` is an or of the flags.
inline constexpr unsigned kWantRnl = 1, kWantDdr = 2, kWantD2dr2 = 4, kWantPr2 = 8;
struct RadialValues {
  double r = 0.0, dr = 0.0, d2r = 0.0, pr2 = 0.0;
};
RadialValues radial_values(int n, int l, double b, double r, unsigned want);

// Each of the four on its own.
inline double rnl(int n, int l, double b, double r) { return radial_values(n, l, b, r, kWantRnl).r; }
inline double ddrrnl(int n, int l, double b, double r) { return radial_values(n, l, b, r, kWantDdr).dr; }
inline double d2dr2rnl(int n, int l, double b, double r) { return radial_values(n, l, b, r, kWantD2dr2).d2r; }
inline double pr2rnl(int n, int l, double b, double r) { return radial_values(n, l, b, r, kWantPr2).pr2; }

// The same at the radii r[0 .. count-1] (out[i] for r[i]), several radii
// side by side in vector lanes: the bits of the call for each radius.
void radial_values(int n, int l, double b, const double* r, int count, unsigned want, RadialValues* out);

}  // namespace shf
