#pragma once
// The Newton searches of several levels side by side: each
// Runge-Kutta integration carries up to two (four, eight) levels in the
// lanes of one vector. The integrations are latency-bound chains of multiplications and
// additions, so independent levels in lanes cost little more than one.
#include <vector>

#include "mesh/field_table.hpp"
#include "mesh/shooting.hpp"

namespace shf {

// One level to search: its channel, its starting energy (< 0), and where
// its final energy and its wave function (n x 3, column-major, as newton's
// y) go.
struct LevelTarget {
  int ich;
  double e0;
  double* e_out;
  double* y;
};

// newton() for each level in turn (isospin lv.ii, each in its own channel;
// lv.ich is not read), with the integrations read from table. Energies, wave
// functions and warnings are newton's, bit for bit: the warnings of each
// level's searches are appended to lv.warnings in level order, and the first
// level whose search fails ends the searches there, its error thrown after
// its warnings (the levels after it are not reported). xx gets the joined
// abscissae. Returns false, with nothing reported, when the table does not
// hold these integrations (newton() then searches each level itself).
// width: levels side by side (2, or 4 or 8 where the processor has 256- or
// 512-bit registers; 0 for the widest available); every width gives the
// same bits.
bool newton_in_lanes(const RkLevel& lv, const FieldTable& table, const std::vector<LevelTarget>& levels, double rs,
                     double rmax, double rm, int n_inner, int n_outer, double tol, double* xx, int width = 0);

}  // namespace shf
