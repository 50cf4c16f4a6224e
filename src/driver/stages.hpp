#pragma once
// The two iteration stages and the result tables written after them.
#include "driver/command_line.hpp"
#include "driver/output_file.hpp"
#include "driver/run_arrays.hpp"
#include "model/model.hpp"

namespace shf {

// Oscillator-basis stage: set-up and n iterations, one log line each.
// Leaves Ehf and Er of the last iteration.
void oscillator_stage(const Model& model, const RunSettings& rs, RunArrays& a, OutputFile& log, double& ehf, double& er);

// Coordinate-space stage: mesh, wave functions and m iterations, one log
// line each. Returns the upper end for the output rule.
double coordinate_stage(const Model& model, const RunSettings& rs, RunArrays& a, OutputFile& log, double& ehf, double& er);

// Level tables, energies and the radial table of the stage that ran last.
void write_oscillator_tables(const Model& model, const RunSettings& rs, RunArrays& a, double ehf, double er, OutputFile& result);
void write_coordinate_tables(const Model& model, const RunSettings& rs, RunArrays& a, double upper, double ehf, double er,
                             OutputFile& result);

}  // namespace shf
