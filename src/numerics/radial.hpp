#pragma once
// Normalised radial functions of the three-dimensional harmonic oscillator
// R_nl(r) with length b, and derived quantities at one radius.

namespace shf {

double rnl(int n, int l, double b, double r);       // R_nl(r)            [fm^-3/2]
double ddrrnl(int n, int l, double b, double r);    // dR_nl/dr           [fm^-5/2]
double d2dr2rnl(int n, int l, double b, double r);  // d2R_nl/dr2         [fm^-7/2]
double pr2rnl(int n, int l, double b, double r);    // -(R'' + 2R'/r)     [fm^-7/2]

}  // namespace shf
