#include "cli/shf72ge.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/header.hpp"
#include "cli/heap.hpp"
#include "cli/output_file.hpp"
#include "cli/result_tables.hpp"
#include "cli/run_log.hpp"
#include "cli/streams.hpp"
#include "cli/threads.hpp"
#include "engine/engine.hpp"
#include "format/messages.hpp"

namespace shf::cli {

namespace {

// Streams the run into the result file, the log and standard output as the
// engine reports it: stage headings and progress lines, one log line per
// iteration, warnings as they arise.
class ProgramOutput final : public Observer {
 public:
  ProgramOutput(const RunSettings& rs, Streams& streams, OutputFile& result, OutputFile& log)
      : rs_(rs),
        streams_(streams),
        result_(result),
        log_(log),
        teams_(machine_, [this](const std::string& message) { streams_.line(" " + message); }) {}

  void stage_started(Stage stage) override {
    if (stage == Stage::Basis) {
      streams_.line(timestamp("HOWF basis expansion start"));
      for (const std::string& line : header_oscillator_lines(rs_)) result_.line(line);
    } else {
      streams_.line(timestamp("RungeKutta integrate start"));
      for (const std::string& line : header_coordinate_lines(rs_.m)) result_.line(line);
      log_.line("");
    }
  }
  void iteration_done(Stage, int iteration, const IterationEnergies& e) override {
    write_log(log_, iteration, e.ehf, e.er);
  }
  void warning(const MessageLine& line) override { streams_.line(fmt::message_text(line)); }
  int starting_team(int wanted) override { return teams_.team(wanted); }

 private:
  const RunSettings& rs_;
  Streams& streams_;
  OutputFile& result_;
  OutputFile& log_;
  ThisMachine machine_;
  TeamStarter teams_;
};

Settings engine_settings(const RunSettings& rs, const Force& force) {
  const CoulombMode coulomb = rs.coulomb != 1 ? CoulombMode::Off : rs.exchange == 1 ? CoulombMode::On : CoulombMode::Direct;
  return program_settings(force, coulomb, rs.ndim, rs.b, rs.n, rs.m);
}

// The run from the checked command line to the closed files. A stop of the
// calculation or of the output throws.
int run(const RunSettings& rs, Streams& streams) {
  // Only the forces of the 72Ge program's own table.
  const std::optional<Force> found = find_force(rs.force);
  const std::vector<std::string> own = program_force_names();
  if (!found || std::find(own.begin(), own.end(), found->name) == own.end())
    throw Stop{{" Wrong input in subr_skyrme_params."}, kExitUsage};
  // The 72Ge program runs every force with its own conventions.
  const std::optional<Force> force = with_program_conventions(*found);
  const Settings settings = engine_settings(rs, *force);
  prefault_heap(expected_heap_bytes(settings));

  OutputFile result, log;
  result.open(rs.result_file);
  log.open(rs.log_file);
  for (const std::string& line : header_run_lines(rs, *force)) result.line(line);
  log.line(kLogHeader);

  ProgramOutput output(rs, streams, result, log);
  const Result res = shf::run(settings, &output);

  const int iso_levels = res.ndim;
  const auto esp = [&](int i, int k, int iso) { return res.energies(i, k, iso); };
  for (const std::string& line :
       level_and_energy_lines(iso_levels, res.channels.nlj, esp, res.ehf, res.er, res.nucleus.A()))
    result.line(line);
  streams.line(timestamp("Write densities etc. start"));
  for (const RadialRow& row : res.radial) result.line(radial_row_line(row.r, row));
  result.close();
  // The log is complete too; close it (checked) before reporting the end.
  log.close();
  streams.line(timestamp("----Normal termination.----"));
  return 0;
}

// Standard output carries the progress lines; a run whose lines could not
// all be written does not end with success.
int finish(Streams& streams, int status) {
  if (streams.standard_output_failed()) {
    streams.report_lost_standard_output();
    return status == 0 ? kExitFatal : status;
  }
  return status;
}

}  // namespace

int main_72ge(int argc, char** argv) {
  Streams streams;
  if (!streams.prepare_process()) {
    std::fputs("Cannot open /dev/null in place of a closed standard stream\n", stderr);
    return kExitFatal;
  }
  Stop stop;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Refusal refusal;
    const auto settings = parse_command_line(args, refusal);
    if (!settings) {
      for (const std::string& line : refusal.stdout_lines) streams.stop_line(line);
      return finish(streams, refusal.status);
    }
    return finish(streams, run(*settings, streams));
  } catch (const Stop& s) {
    stop = s;
  } catch (const Error& e) {
    stop = Stop{fmt::message_text(e.lines()), kExitFatal};
  } catch (const AllocationFailure& e) {
    stop = Stop{fmt::message_text(allocation_error(e.bytes).lines()), kExitFatal};
  } catch (const std::bad_alloc&) {
    stop = Stop{fmt::message_text(allocation_error(0).lines()), kExitFatal};
  }
  for (const std::string& line : stop.lines) streams.stop_line(line);
  return finish(streams, stop.status);
}

}  // namespace shf::cli
