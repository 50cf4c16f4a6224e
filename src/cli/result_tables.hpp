#pragma once
// Lines of the result tables written after the last stage.
#include <functional>
#include <string>
#include <vector>

#include "engine/result.hpp"

namespace shf::cli {

// Column label of channel k in the level tables: "S12", "P32", ..., "I132".
std::string level_column_label(int channel);
// The heading of the level tables: one 16-column field per channel.
std::string level_heading(int nlj);

// Level tables of both isospins, the energy block and the radial-table
// heading. esp(i, k, iso) gives level i of channel k (iso 1 protons, 2 neutrons).
std::vector<std::string> level_and_energy_lines(int ndim, int nlj,
                                                const std::function<double(int, int, int)>& esp, double ehf,
                                                double er, int A);

// One row of the radial table, "(f14.8,3e15.7e2,7f14.8)".
std::string radial_row_line(double r, const RadialRow& row);

}  // namespace shf::cli
