// Expected strings are the output of gfortran 12.2 (formatted WRITE with the
// same edit descriptor, or list-directed WRITE, default rounding mode) for the
// same binary values, recorded here so that no Fortran compiler is needed.
#include "format/fortran_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace ff = shf::fmt;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDen = std::numeric_limits<double>::denorm_min();
constexpr double kTiny = std::numeric_limits<double>::min();
constexpr double kHuge = std::numeric_limits<double>::max();

std::string show(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

struct IntCase {
  int w;
  long long v;
  const char* want;
};

const IntCase kInts[] = {
    {4, 10000LL, "****"},
    {4, 9999LL, "9999"},
    {4, -999LL, "-999"},
    {4, -1000LL, "****"},
    {4, 0LL, "   0"},
    {1, 0LL, "0"},
    {1, -1LL, "*"},
    {1, 7LL, "7"},
    {3, 100LL, "100"},
    {3, 1000LL, "***"},
    {2, 7LL, " 7"},
    {2, -5LL, "-5"},
    {2, -10LL, "**"},
    {2, 100LL, "**"},
    {11, -2147483648LL, "-2147483648"},
    {11, 2147483647LL, " 2147483647"},
    {10, -2147483648LL, "**********"},
};

TEST(FortranFormatTest, IntegerFields) {
  for (const IntCase& c : kInts) {
    EXPECT_EQ(ff::i(c.w, c.v), c.want) << "i" << c.w << " of " << c.v;
  }
  EXPECT_EQ(ff::i0(0), "0");
  EXPECT_EQ(ff::i0(14), "14");
  EXPECT_EQ(ff::i0(-1000), "-1000");
  EXPECT_EQ(ff::i0(-2147483648LL), "-2147483648");
}

struct FixedCase {
  int w, d;
  double x;
  const char* want;
};

// Ties of exactly representable values, zero and negative zero, negative
// values rounding to zero, the optional leading zero, carries into a new
// decade, overflowing fields, huge and tiny values, NaN and infinities, and
// the formats of the result file and the log.
const FixedCase kFixed[] = {
    {5, 2, 0.125, " 0.12"},
    {5, 2, 0.375, " 0.38"},
    {5, 2, -0.125, "-0.12"},
    {3, 0, 2.5, " 2."},
    {3, 0, 3.5, " 4."},
    {4, 0, 0.5, "  0."},
    {4, 0, 1.5, "  2."},
    {14, 8, 0.001953125, "    0.00195312"},
    {14, 8, 0.005859375, "    0.00585938"},
    {15, 8, -2.001953125, "    -2.00195312"},
    {4, 1, 0.0, " 0.0"},
    {4, 1, -0.0, "-0.0"},
    {4, 1, -0.01, "-0.0"},
    {4, 1, -0.04, "-0.0"},
    {3, 1, -0.04, "-.0"},
    {2, 1, 0.04, ".0"},
    {2, 1, -0.04, "**"},
    {1, 0, 0.0, "*"},
    {2, 0, 0.0, "0."},
    {2, 0, -0.0, "**"},
    {3, 0, -0.0, "-0."},
    {1, 0, 0.4, "*"},
    {2, 0, 0.4, "0."},
    {4, 2, 0.5, "0.50"},
    {3, 2, 0.5, ".50"},
    {4, 2, -0.5, "-.50"},
    {5, 2, -0.5, "-0.50"},
    {2, 2, 0.5, "**"},
    {4, 2, 1.8, "1.80"},
    {4, 2, 10.0, "****"},
    {4, 2, 9.995, "9.99"},
    {4, 2, 9.996, "****"},
    {14, 8, 9.9999999995, "   10.00000000"},
    {14, 8, 9.99999999949, "   10.00000000"},
    {4, 1, 0.96, " 1.0"},
    {3, 1, 0.96, "1.0"},
    {3, 1, 0.94, "0.9"},
    {4, 1, -0.96, "-1.0"},
    {14, 8, 99999.99999999, "99999.99999999"},
    {14, 8, -9999.99999999, "-9999.99999999"},
    {14, 8, -99999.99999999, "**************"},
    {14, 8, 99999.999999996, "**************"},
    {14, 8, 100000.0, "**************"},
    {14, 8, 1e300, "**************"},
    {14, 8, -1e300, "**************"},
    {14, 8, 1e-300, "    0.00000000"},
    {14, 8, -1e-300, "   -0.00000000"},
    {14, 8, kDen, "    0.00000000"},
    {14, 8, -kDen, "   -0.00000000"},
    {60, 2, 1e50, "      100000000000000007629769841091887003294964970946560.00"},
    {40, 30, 0.1, "        0.100000000000000005551115123126"},
    {14, 8, kNaN, "           NaN"},
    {14, 8, kInf, "      Infinity"},
    {14, 8, -kInf, "     -Infinity"},
    {8, 1, kInf, "Infinity"},
    {8, 1, -kInf, "    -Inf"},
    {9, 1, -kInf, "-Infinity"},
    {4, 1, kInf, " Inf"},
    {3, 1, kInf, "Inf"},
    {3, 1, -kInf, "***"},
    {2, 1, kNaN, "**"},
    {3, 1, kNaN, "NaN"},
    {15, 8, -361.27182818284, "  -361.27182818"},
    {16, 10, -55.12345678901234, "  -55.1234567890"},
    {16, 10, 12.00000000005, "   12.0000000000"},
    {11, 6, 938.918, " 938.918000"},
    {11, 6, 939.56535, " 939.565350"},
    {9, 7, 0.16666666666666666, "0.1666667"},
    {10, 2, -2488.913, "  -2488.91"},
    {10, 2, 13777.0, "  13777.00"},
    {8, 3, 0.834, "   0.834"},
    {8, 3, -0.344, "  -0.344"},
    {9, 2, 123.0, "   123.00"},
    {8, 1, 25.0, "    25.0"},
    {4, 1, 5.0, " 5.0"},
    {12, 8, -8.45678901234, " -8.45678901"},
    {14, 8, 17.0, "   17.00000000"},
    {14, 8, 0.30000000000000004, "    0.30000000"},
};

TEST(FortranFormatTest, FixedPointFields) {
  for (const FixedCase& c : kFixed) {
    EXPECT_EQ(ff::f(c.w, c.d, c.x), c.want) << "f" << c.w << "." << c.d << " of " << show(c.x);
  }
}

struct ExpCase {
  int w, d, e;  // e = 0: no Ee in the descriptor
  double x;
  const char* want;
};

// Zero, values just below and above a power of ten, ties, exponents that need
// more digits than e2 allows (asterisks) or three digits without Ee (the "E"
// dropped), denormals, NaN and infinities, the optional leading zero.
const ExpCase kExp[] = {
    {15, 7, 2, 0.0, "  0.0000000E+00"},
    {15, 7, 2, -0.0, " -0.0000000E+00"},
    {15, 7, 2, 0.099999995, "  0.9999999E-01"},
    {15, 7, 2, 0.0999999995, "  0.1000000E+00"},
    {15, 7, 2, 0.09999999949, "  0.1000000E+00"},
    {15, 7, 2, 0.5, "  0.5000000E+00"},
    {15, 7, 2, -0.5, " -0.5000000E+00"},
    {15, 7, 2, 12345665.0, "  0.1234566E+08"},
    {15, 7, 2, 12345675.0, "  0.1234568E+08"},
    {15, 7, 2, -12345665.0, " -0.1234566E+08"},
    {15, 7, 2, 0.0812345678, "  0.8123457E-01"},
    {15, 7, 2, -1.5e-5, " -0.1500000E-04"},
    {15, 7, 2, 1e-99, "  0.1000000E-98"},
    {15, 7, 2, 9.99999994e-100, "  0.1000000E-98"},
    {15, 7, 2, 9.99999996e-100, "  0.1000000E-98"},
    {15, 7, 2, 0.99999999e99, "***************"},
    {15, 7, 2, 0.9999999e99, "  0.9999999E+99"},
    {15, 7, 2, 1e-300, "***************"},
    {15, 7, 2, 1e300, "***************"},
    {15, 7, 2, kDen, "***************"},
    {15, 7, 2, kHuge, "***************"},
    {15, 7, 2, kTiny, "***************"},
    {15, 7, 2, kNaN, "            NaN"},
    {15, 7, 2, kInf, "       Infinity"},
    {15, 7, 2, -kInf, "      -Infinity"},
    {13, 7, 2, 0.5, "0.5000000E+00"},
    {12, 7, 2, 0.5, ".5000000E+00"},
    {13, 7, 2, -0.5, "-.5000000E+00"},
    {12, 7, 2, -0.5, "************"},
    {15, 7, 0, 1e-99, "  0.1000000E-98"},
    {15, 7, 0, 1e-100, "  0.1000000E-99"},
    {15, 7, 0, 1e-101, "  0.1000000-100"},
    {15, 7, 0, kHuge, "  0.1797693+309"},
    {15, 7, 0, kDen, "  0.4940656-323"},
    {15, 7, 0, -kDen, " -0.4940656-323"},
    {15, 7, 0, 0.0, "  0.0000000E+00"},
    {12, 3, 3, 1e-300, "  0.100E-299"},
    {12, 3, 3, -1e300, " -0.100E+301"},
    {10, 3, 1, 1e9, "**********"},
    {10, 3, 1, 1e-10, "  0.100E-9"},
    {10, 3, 1, 0.9999e9, "**********"},
};

TEST(FortranFormatTest, ExponentFields) {
  for (const ExpCase& c : kExp) {
    EXPECT_EQ(ff::e(c.w, c.d, c.e, c.x), c.want)
        << "e" << c.w << "." << c.d << "e" << c.e << " of " << show(c.x);
  }
}

const ExpCase kSci[] = {
    {8, 1, 2, 1e-30, " 1.0E-30"},
    {8, 1, 0, 1e-8, " 1.0E-08"},
    {8, 1, 0, 1e-100, " 1.0-100"},
    {9, 1, 0, 1e-100, "  1.0-100"},
    {8, 1, 2, 1e100, "********"},
    {8, 1, 2, 9.96e99, "********"},
    {8, 1, 0, 9.96e99, " 1.0+100"},
    {8, 1, 0, 9.94e99, " 9.9E+99"},
    {8, 1, 0, 9.96, " 1.0E+01"},
    {8, 1, 0, 9.95, " 9.9E+00"},
    {8, 1, 0, 0.25, " 2.5E-01"},
    {8, 1, 0, 0.35, " 3.5E-01"},
    {8, 1, 0, 0.125, " 1.2E-01"},
    {8, 1, 0, 0.375, " 3.8E-01"},
    {8, 1, 0, -0.25, "-2.5E-01"},
    {7, 1, 0, -0.25, "*******"},
    {8, 1, 0, 0.0, " 0.0E+00"},
    {8, 1, 0, -0.0, "-0.0E+00"},
    {8, 1, 2, 0.0, " 0.0E+00"},
    {8, 1, 0, kDen, " 4.9-324"},
    {8, 1, 2, kDen, "********"},
    {8, 1, 0, kHuge, " 1.8+308"},
    {8, 1, 0, -kHuge, "-1.8+308"},
    {8, 1, 0, kNaN, "     NaN"},
    {8, 1, 0, kInf, "Infinity"},
    {8, 1, 0, -kInf, "    -Inf"},
    {9, 1, 0, -kInf, "-Infinity"},
    {8, 1, 2, 1e-99, " 1.0E-99"},
    {8, 1, 2, 9.96e-100, " 1.0E-99"},
};

TEST(FortranFormatTest, ScientificFields) {
  for (const ExpCase& c : kSci) {
    EXPECT_EQ(ff::es(c.w, c.d, c.e, c.x), c.want)
        << "es" << c.w << "." << c.d << "e" << c.e << " of " << show(c.x);
  }
}

struct FreeRealCase {
  double x;
  const char* want;  // the 25-column field
};

// Fixed notation for 0.1 <= |x| < 1e17 and zero, otherwise the exponent form;
// the neighbours of 0.1 and 1e17, three-digit exponents, NaN and infinities.
const FreeRealCase kFreeReals[] = {
    {0.5, " 0.50000000000000000     "},
    {1.0, "  1.0000000000000000     "},
    {-1.5, " -1.5000000000000000     "},
    {0.0, "  0.0000000000000000     "},
    {-0.0, " -0.0000000000000000     "},
    {0.1, " 0.10000000000000001     "},
    {0.09999999999999999, "  9.9999999999999992E-002"},
    {-0.1, "-0.10000000000000001     "},
    {9.9999999999999982, "  9.9999999999999982     "},
    {0.99999999999999989, " 0.99999999999999989     "},
    {123.456, "  123.45600000000000     "},
    {1e16, "  10000000000000000.     "},
    {12345678901234567.0, "  12345678901234568.     "},
    {99999999999999984.0, "  99999999999999984.     "},
    {1e17, "  1.0000000000000000E+017"},
    {-1e17, " -1.0000000000000000E+017"},
    {0.05, "  5.0000000000000003E-002"},
    {1e-5, "  1.0000000000000001E-005"},
    {1e-10, "  1.0000000000000000E-010"},
    {1e-100, "  1.0000000000000000E-100"},
    {1e-300, "  1.0000000000000000E-300"},
    {-1e-300, " -1.0000000000000000E-300"},
    {1e300, "  1.0000000000000001E+300"},
    {kHuge, "  1.7976931348623157E+308"},
    {kTiny, "  2.2250738585072014E-308"},
    {kDen, "  4.9406564584124654E-324"},
    {-kDen, " -4.9406564584124654E-324"},
    {kNaN, "                      NaN"},
    {kInf, "                 Infinity"},
    {-kInf, "                -Infinity"},
    {2.5, "  2.5000000000000000     "},
    {-0.25, "-0.25000000000000000     "},
    {0.3, " 0.29999999999999999     "},
    {1e-99, "  1.0000000000000000E-099"},
    {1e99, "  9.9999999999999997E+098"},
    {1e100, "  1.0000000000000000E+100"},
    {123456789012345.67, "  123456789012345.67     "},
    {-3.0e-323, " -2.9643938750474793E-323"},
};

TEST(FortranFormatTest, FreeLineRealField) {
  for (const FreeRealCase& c : kFreeReals) {
    // A real as the first item follows the single leading blank.
    EXPECT_EQ(ff::FreeLine().real(c.x).str(), std::string(" ") + c.want) << show(c.x);
    // Between two texts it is set off by one blank on each side.
    EXPECT_EQ(ff::FreeLine().text("[").real(c.x).text("]").str(),
              std::string(" [ ") + c.want + " ]")
        << show(c.x);
  }
}

// The digits of the E and F fields are the C library's correctly rounded
// ones: for values spread over the whole range of doubles (random bit
// patterns), values near a decimal tie (k + 1/2 units of the last place, in
// binary exactly or nearly), and several precisions, the significant digits
// and exponent of Ew.d equal those of printf's "%.*e" with d - 1 places, and
// a field wide enough for every digit equals printf's "%*.*f" (also for
// numbers with some 300 integer digits).
TEST(FortranFormatTest, DigitsAreTheCorrectlyRoundedOnes) {
  std::mt19937_64 random(20261213);
  std::vector<double> values;
  for (int k = 0; k < 20000; ++k) {
    double x;
    const std::uint64_t bits = random();
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) values.push_back(x);
  }
  for (int k = 0; k < 20000; ++k) {
    const double place = std::pow(10.0, static_cast<int>(random() % 40) - 20);
    const double tie = (static_cast<double>(random() % 100000000) + 0.5) * place;
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(-std::nextafter(tie, 1e300));
  }
  for (double x : {0.125, 0.375, 2.5, 1e22, 5e-324, 1.7976931348623157e308, 0.0, -0.0}) values.push_back(x);
  char want[512];
  for (const int d : {1, 4, 7, 8, 17}) {
    for (double x : values) {
      // 0.DDDDE+XX (or 0.DDDD+XXX, or asterisks for |XX| > 999)
      const std::string got = ff::e(40, d, 0, x);
      if (got.find('*') != std::string::npos) continue;
      std::snprintf(want, sizeof want, "%.*e", d - 1, std::fabs(x));
      std::string digits(want, want + 1);
      if (d > 1) digits += std::string(want + 2, want + 1 + d);
      const int exp10 = x == 0.0 ? -1 : std::atoi(std::strchr(want, 'e') + 1);
      const std::size_t point = got.find('.');
      ASSERT_EQ(got.substr(point + 1, static_cast<std::size_t>(d)), digits) << "e40." << d << " of " << show(x);
      const std::string exponent = got.substr(point + 1 + static_cast<std::size_t>(d));
      ASSERT_EQ(std::atoi(exponent.c_str() + (exponent[0] == 'E' ? 1 : 0)), exp10 + 1) << show(x);
      if (std::fabs(x) < 1e15) {
        std::snprintf(want, sizeof want, "%*.*f", 40, d, x);
        ASSERT_EQ(ff::f(40, d, x), want) << "f40." << d << " of " << show(x);
      }
    }
  }
  for (const double x : {1e300, -1.7976931348623157e308, 123456789.0e290}) {
    std::snprintf(want, sizeof want, "%*.*f", 330, 8, x);
    EXPECT_EQ(ff::f(330, 8, x), want) << show(x);
  }
}

TEST(FortranFormatTest, FreeLineMessages) {
  EXPECT_EQ(ff::FreeLine().text("NaN is detected in splevel").integer(3).integer(4).integer(7).real(kNaN).str(),
            " NaN is detected in splevel           3           4           7                       NaN");
  EXPECT_EQ(ff::FreeLine().text("NaN is detected in updaterho.").integer(8).integer(1).integer(2).real(-kNaN).str(),
            " NaN is detected in updaterho.           8           1           2                       NaN");
  EXPECT_EQ(ff::FreeLine().integer(7).real(-12.345678901234).real(1.5e-20).str(),
            "           7  -12.345678901234001        1.5000000000000001E-020");
  EXPECT_EQ(ff::FreeLine().integer(1).real(0.0).real(-kInf).str(),
            "           1   0.0000000000000000                      -Infinity");
  EXPECT_EQ(ff::FreeLine().text("P IS NEGATIVE in FLGAMA").real(-0.5).str(),
            " P IS NEGATIVE in FLGAMA -0.50000000000000000     ");
  EXPECT_EQ(ff::FreeLine().text("P IS NEGATIVE in FLGAMA").real(-1234567.125).str(),
            " P IS NEGATIVE in FLGAMA  -1234567.1250000000     ");
  EXPECT_EQ(ff::FreeLine().text("Negative input in Factrial. n=").integer(-3).str(),
            " Negative input in Factrial. n=          -3");
  EXPECT_EQ(ff::FreeLine().text("Wrong weight.").str(), " Wrong weight.");
  // Two texts in a row are joined without a blank.
  EXPECT_EQ(ff::FreeLine().text("ab").text("cd").integer(-2147483648LL).text("ef").real(1e300).text("gh").str(),
            " abcd -2147483648 ef   1.0000000000000001E+300 gh");
  EXPECT_EQ(ff::FreeLine().text("").str(), " ");
  EXPECT_EQ(ff::FreeLine().str(), " ");
}

}  // namespace
