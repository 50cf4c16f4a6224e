// Result-file header, log lines and progress lines. Expected text written by
// gfortran with the same formats.
#include <gtest/gtest.h>

#include "cli/header.hpp"
#include "cli/run_log.hpp"
#include "model/force.hpp"
#include "testing/run_program.hpp"

namespace shf::cli {
namespace {

RunSettings settings(const std::string& force, int coulomb, int exchange, double b) {
  Refusal refusal;
  return *parse_command_line({force, std::to_string(coulomb), std::to_string(exchange), "8",
                              b == 0.5 ? "0.5" : (b == 1.85 ? "1.85" : (b == 12.0 ? "12.0" : "1.8")), "14", "0"},
                             refusal);
}

struct ForceLines {
  std::string force, line7, line9;
};

class ForceHeader : public ::testing::TestWithParam<ForceLines> {};
void PrintTo(const ForceLines& c, std::ostream* os) { *os << c.force; }

TEST_P(ForceHeader, PrintsTheParametersOfTheForce) {
  const ForceLines& c = GetParam();
  const std::optional<Force> f = find_force(c.force);
  ASSERT_TRUE(f);
  const auto lines = header_run_lines(settings(c.force, 1, 1, 1.8), *f);
  EXPECT_EQ(lines[4], "# Skyrme force parameter set is " + c.force);
  EXPECT_EQ(lines[6], c.line7);
  EXPECT_EQ(lines[8], c.line9);
}

INSTANTIATE_TEST_SUITE_P(
    AllForces, ForceHeader,
    ::testing::Values(
        ForceLines{"SI", "# 1.0000000  -1057.30    235.90   -100.00  14463.50",
                   "#    0.560   0.000   0.000   1.000   120.00"},
        ForceLines{"SII", "# 1.0000000  -1169.90    585.60    -27.10   9331.10",
                   "#    0.340   0.000   0.000   1.000   105.00"},
        ForceLines{"SIII", "# 1.0000000  -1128.75    395.00    -95.00  14000.00",
                   "#    0.450   0.000   0.000   1.000   120.00"},
        ForceLines{"SLy4", "# 0.1666667  -2488.91    486.82   -546.39  13777.00",
                   "#    0.834  -0.344  -1.000   1.354   123.00"},
        ForceLines{"SkMs", "# 0.1666667  -2645.00    410.00   -135.00  15595.00",
                   "#    0.090   0.000   0.000   0.000   130.00"},
        ForceLines{"T", "# 0.3333333  -1788.90    301.50    502.50  12764.00",
                   "#    0.353  -2.500  -1.700   0.475   130.00"},
        ForceLines{"LQCD_K13840", "# 0.1666667  -1029.13    -46.97      0.00   5739.38",
                   "#    0.141   0.287   0.000   0.055     0.00"}));

TEST(Header, FixedLinesAndCoulombSwitches) {
  // The 72Ge program writes the force with its own conventions (939 MeV).
  const Force model = with_program_conventions(*find_force("SLy4"));
  const auto on = header_run_lines(settings("SLy4", 1, 1, 1.8), model);
  ASSERT_EQ(on.size(), 14u);
  EXPECT_EQ(on[0], "# Structure of 72Ge obtained in a Skyrme-Hartree-Fock calculation");
  EXPECT_EQ(on[2], "# Nucleon masses are  939.000000 &  939.000000  [MeV].");
  EXPECT_EQ(on[5], "#   alpha       t0        t1        t2        t3");
  EXPECT_EQ(on[7], "#     x0      x1      x2      x3       W0");
  EXPECT_EQ(on[10], "# Coulomb interaction is ON");
  EXPECT_EQ(on[11], "#       Exchange part is ON");
  const auto dir = header_run_lines(settings("SLy4", 1, 0, 1.8), model);
  EXPECT_EQ(dir[11], "#       Exchange part is OFF");
  const auto off = header_run_lines(settings("SLy4", 0, 0, 1.8), model);
  ASSERT_EQ(off.size(), 13u);
  EXPECT_EQ(off[10], "# Coulomb interaction is OFF");
  EXPECT_EQ(off[11], "# ");
}

TEST(Header, StageLines) {
  for (const auto& [b, text] : std::vector<std::pair<double, std::string>>{
           {0.5, "0.50"}, {1.85, "1.85"}, {12.0, "****"}, {1.8, "1.80"}}) {
    const auto lines = header_oscillator_lines(settings("SLy4", 1, 1, b));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "# Diagonalize Hamiltonian 14 times iteration");
    EXPECT_EQ(lines[1], "#  using 8-dimension HOWF basis set with b = " + text + " [fm] for each LJ.");
    EXPECT_EQ(lines[2], "# ");
  }
  EXPECT_EQ(header_coordinate_lines(14),
            (std::vector<std::string>{"# Then, continue to the Runge-Kutta method 14 times iteration.",
                                      "#     1.0E-30 [fm] to 5.0 [fm] by 100 steps.",
                                      "#        25.0 [fm] to 5.0 [fm] by 100 steps.",
                                      "#    residual condition =  1.0E-08", "# ", "# "}));
}

TEST(RunLog, EnergyLinesAndProgressLines) {
  EXPECT_EQ(log_line(14, -221.01511034, -398.98747534), "  14    -221.01511034    -398.98747534    -620.00258568");
  EXPECT_EQ(log_line(12345, -1e9, 0.0), "****  ***************       0.00000000  ***************");
  std::tm t{};
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  t.tm_mon = 2;
  t.tm_mday = 7;
  EXPECT_EQ(timestamp_line("----Normal termination.----", t), "----Normal termination.----   09:05:03  3/07");
  t.tm_hour = 23;
  t.tm_mon = 11;
  t.tm_mday = 31;
  EXPECT_EQ(timestamp_line("a message longer than thirty characters", t), "a message longer than thirty c23:05:03 12/31");
}

TEST(Program, WritesHeaderLogAndProgressLines) {
  const auto run = test::run_program({"SkMs", "0", "0", "2", "1.8", "2", "0"});
  ASSERT_EQ(run.status, 0) << run.out;
  const auto out = test::split_lines(run.out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].substr(0, 30), "HOWF basis expansion start    ");
  EXPECT_EQ(out[1].substr(0, 30), "Write densities etc. start    ");
  EXPECT_EQ(out[2].substr(0, 30), "----Normal termination.----   ");
  for (const auto& l : out) EXPECT_EQ(l.size(), 44u);
  const std::string name = "structure__72Ge_SkMs_Clmb-Off_ndim02_b18_HO02_RK00";
  const auto txt = test::split_lines(run.file(name + ".txt"));
  ASSERT_GT(txt.size(), 17u);
  EXPECT_EQ(txt[6], "# 0.1666667  -2645.00    410.00   -135.00  15595.00");
  EXPECT_EQ(txt[10], "# Coulomb interaction is OFF");
  EXPECT_EQ(txt[13], "# Diagonalize Hamiltonian 2 times iteration");
  EXPECT_EQ(txt[14], "#  using 2-dimension HOWF basis set with b = 1.80 [fm] for each LJ.");
  EXPECT_EQ(txt[17], "# Proton single-particle levels");
  const auto log = test::split_lines(run.file(name + ".log"));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "#           Ehf              Er               Etot");
  EXPECT_EQ(log[1].substr(0, 4), "   1");
  EXPECT_EQ(log[2].substr(0, 4), "   2");
  test::remove_run(run);
}

}  // namespace
}  // namespace shf::cli
