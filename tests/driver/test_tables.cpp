// Force table and nucleus table.
#include <gtest/gtest.h>

#include <unistd.h>

#include "driver/set_inirhox.hpp"
#include "driver/skyrme_params.hpp"

namespace shf {
namespace {

TEST(SkyrmeParams, MatchesNamesAsTheTableSays) {
  const SkyrmeForce* f = find_skyrme_force("SLy4                ");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->p.alpha, 1.0 / 6.0);
  EXPECT_EQ(f->p.t3, 13777.0);
  f = find_skyrme_force("SkMs");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->p.x1, 0.0);
  EXPECT_EQ(f->p.x2, 0.0);
  EXPECT_EQ(f->p.x3, 0.0);
  f = find_skyrme_force("T");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->p.alpha, 1.0 / 3.0);
  f = find_skyrme_force("LQCD_K13840");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->p.t0, -1029.1285701330166);
  EXPECT_EQ(f->p.x0, 0.14098524559928963);
  EXPECT_EQ(f->p.W0, 0.0);
  for (const char* bad : {"sly4", "SKMS", " SLy4", "TLQCD_K13840", "", "S"})
    EXPECT_EQ(find_skyrme_force(bad), nullptr) << bad;
}

TEST(SkyrmeParams, UnknownNameStops) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        skyrme_params("Gogny");
      },
      ::testing::ExitedWithCode(2), "^ Wrong input in subr_skyrme_params.\n$");
}

TEST(SetIniRhox, EveryRowHasTheTabulatedProtonAndNeutronNumbers) {
  const std::vector<std::tuple<const char*, int, int>> zn = {
      {"12C", 6, 6},    {"14C", 6, 8},     {"16O", 8, 8},     {"28Si", 14, 14},  {"30Si", 14, 16},
      {"32S", 16, 16},  {"36S", 16, 20},   {"40Ca", 20, 20},  {"48Ca", 20, 28},  {"56Ni", 28, 28},
      {"60Ni", 28, 32}, {"62Ni", 28, 34},  {"72Ge", 32, 40},  {"90Zr", 40, 50},  {"118Sn", 50, 68},
      {"120Sn", 50, 70}, {"138Ba", 56, 82}, {"168Er", 68, 100}, {"174Yb", 70, 104}, {"208Pb", 82, 126}};
  const std::vector<Nucleus> table = nucleus_table();
  ASSERT_EQ(table.size(), zn.size());
  for (std::size_t i = 0; i < zn.size(); ++i) {
    EXPECT_EQ(table[i].name, std::get<0>(zn[i]));
    EXPECT_EQ(table[i].Z(), std::get<1>(zn[i])) << table[i].name;
    EXPECT_EQ(table[i].N(), std::get<2>(zn[i])) << table[i].name;
    EXPECT_EQ(table[i].A, std::get<1>(zn[i]) + std::get<2>(zn[i]));
  }
}

TEST(SetIniRhox, Germanium72FillsExactlyItsOrbitals) {
  Array3 p(2, 2, 7), n(2, 2, 7);
  p.fill(5.0);  // old contents never survive
  n.fill(-1.0);
  int A = 0;
  set_inirhox("72Ge                ", 7, 2, p, n, A);
  EXPECT_EQ(A, 72);
  double sp = 0, sn = 0;
  int onesp = 0, onesn = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    sp += p.data()[i];
    sn += n.data()[i];
    onesp += p.data()[i] == 1.0;
    onesn += n.data()[i] == 1.0;
  }
  EXPECT_EQ(onesp, 8);
  EXPECT_EQ(onesn, 10);
  EXPECT_EQ(sp, 8.0);
  EXPECT_EQ(sn, 10.0);
  EXPECT_EQ(p(2, 2, 3), 1.0);  // 1p3/2
  EXPECT_EQ(p(2, 2, 2), 0.0);  // 1p1/2 is empty for protons
  EXPECT_EQ(n(2, 2, 2), 1.0);
  EXPECT_EQ(n(1, 1, 6), 1.0);  // 0f5/2
}

TEST(SetIniRhox, RefusesRowsThatDoNotFitAndUnknownNames) {
  Array3 p(2, 2, 7), n(2, 2, 7);
  int A = 0;
  // 90Zr needs channel 9 (g9/2); 120Sn needs three states in s1/2.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        set_inirhox("90Zr", 7, 2, p, n, A);
      },
      ::testing::ExitedWithCode(1), "^ Wrong input in set_IniRhox.\n$");
  Array3 p13(3, 3, 13), n13(3, 3, 13);
  set_inirhox("208Pb", 13, 3, p13, n13, A);
  EXPECT_EQ(A, 208);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        set_inirhox("208Pb", 13, 2, p13, n13, A);
      },
      ::testing::ExitedWithCode(1), "Wrong input in set_IniRhox.");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        set_inirhox("73Ge", 7, 2, p, n, A);
      },
      ::testing::ExitedWithCode(1), "Wrong input in set_IniRhox.");
}

}  // namespace
}  // namespace shf
