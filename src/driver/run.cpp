#include "driver/run.hpp"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/header.hpp"
#include "driver/output_file.hpp"
#include "driver/run_arrays.hpp"
#include "driver/run_log.hpp"
#include "driver/skyrme_params.hpp"
#include "driver/stages.hpp"
#include "driver/stop.hpp"
#include "driver/threads.hpp"
#include "model/model.hpp"
#include "model/nuclei.hpp"

namespace shf {

namespace {

// Standard output carries the progress lines; a run whose lines could not
// all be written does not end with success.
int finish_standard_output(int status) {
  if (standard_output_failed()) {
    report_lost_standard_output();
    return status == 0 ? kExitFatal : status;
  }
  return status;
}

int run(int argc, char** argv);

}  // namespace

int main_72ge(int argc, char** argv) {
  // A closed pipe on standard output is a failed write, and so is a write
  // beyond the file-size limit (EFBIG, reported with the file's name): not
  // signals that end the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // No file of the run may become descriptor 0, 1 or 2.
  if (!open_closed_standard_streams()) {
    std::fputs("Cannot open /dev/null in place of a closed standard stream\n", stderr);
    return kExitFatal;
  }
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Any allocation of the calling thread (parallel regions report theirs
    // themselves).
    fatal_allocation(failed_allocation_bytes());
  }
}

namespace {

int run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Refusal refusal;
  const auto settings = parse_command_line(args, refusal);
  if (!settings) {
    for (const std::string& line : refusal.stdout_lines) print_stop_line(line);
    return finish_standard_output(refusal.status);
  }
  const RunSettings& rs = *settings;
  const CoulombMode coulomb = rs.coulomb != 1 ? CoulombMode::Off : rs.exchange == 1 ? CoulombMode::On : CoulombMode::Direct;
  const Model model = make_model(skyrme_params(rs.force), coulomb, find_nucleus("72Ge")->A);
  start_threads();

  OutputFile result, log;
  result.open(rs.result_file);
  log.open(rs.log_file);
  for (const std::string& line : header_run_lines(rs, model)) result.line(line);
  log.line(kLogHeader);
  timestamp("HOWF basis expansion start");
  for (const std::string& line : header_oscillator_lines(rs)) result.line(line);

  RunArrays a;
  allocate_run_arrays(rs.ndim, a);
  double ehf = 0.0, er = 0.0;
  oscillator_stage(model, rs, a, log, ehf, er);

  if (rs.m < 1) {
    write_oscillator_tables(model, rs, a, ehf, er, result);
    result.close();
    // The log is complete too; close it (checked) before reporting the end.
    log.close();
    timestamp("----Normal termination.----");
    return finish_standard_output(0);
  }

  timestamp("RungeKutta integrate start");
  for (const std::string& line : header_coordinate_lines(rs.m)) result.line(line);
  log.line("");
  allocate_wave_functions(a);
  const double upper = coordinate_stage(model, rs, a, log, ehf, er);
  write_coordinate_tables(model, rs, a, upper, ehf, er, result);
  result.close();
  log.close();
  timestamp("----Normal termination.----");
  return finish_standard_output(0);
}

}  // namespace

}  // namespace shf
