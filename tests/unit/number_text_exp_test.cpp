// The six-decimal exponent text (WriteExp's quick path and the time and cell
// writer WriteExpSigned) against the C library's printf (with
// the exponent widened to three digits), over the values where a quick path
// could go wrong: rounding ties, the edges of each power of ten, the ends of
// its range, single-precision values and random doubles of every magnitude.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_text.h"
#include "text/number_text.h"

namespace {

std::vector<double> TrickyDoubles() {
  std::mt19937_64 random(20261216);
  std::vector<double> values = {0.0, -0.0, 0.5, 1.0, 2.5, 0.125, 1e-31, 1e44, 9.9999995, 999999.95, 9999999.5,
                                1234567.5, 1234568.5, -0.00025,
                                std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  // Each power of ten, its neighbours, and the values just under it that
  // round up to it.
  for (int k = -320; k <= 308; ++k) {
    const double power = std::pow(10.0, k);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, 1e308));
    values.push_back(9.9999995 * std::pow(10.0, k - 1));
    values.push_back(9.99999949999 * std::pow(10.0, k - 1));
  }
  // Exact ties at the seventh digit: k / 2 with k odd, and eight-digit
  // integers ending in 5 times powers of ten and of two.
  std::uniform_int_distribution<std::int64_t> sevenDigits(1000000, 9999999);
  for (int i = 0; i < 20000; ++i) {
    const double half = static_cast<double>(sevenDigits(random)) + 0.5;
    const double eight = static_cast<double>(sevenDigits(random) * 10 + 5);
    values.push_back(half);
    values.push_back(-half / 4);
    values.push_back(eight * std::pow(10.0, i % 8));
    values.push_back(std::ldexp(eight, i % 40 - 20));
  }
  // Single-precision values widened, as the measurement logs hold them.
  for (int i = 0; i < 100000; ++i) {
    values.push_back(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random()))));
  }
  // Doubles of every magnitude, and many in the quick path's range.
  for (int i = 0; i < 100000; ++i) values.push_back(std::bit_cast<double>(random()));
  std::uniform_real_distribution<double> decade(-35, 46);
  for (int i = 0; i < 200000; ++i) {
    const double value = std::pow(10.0, decade(random));
    values.push_back(i % 2 == 0 ? value : -value);
  }
  return values;
}

std::string Printf(const char* format, double value) {
  std::string text;
  reference::AppendPrintf(text, format, value);
  return text;
}

std::string Exp6(double value, numtext::ExpFormat format) {
  char text[numtext::kMaxNumberChars];
  const bool signedColumn = format.precision == 6 && format.width == 8 && format.forceSign;
  return std::string(text, signedColumn ? numtext::WriteExpSigned(text, value) : numtext::WriteExp(text, value, format));
}

TEST(NumberTextExp6, MatchesTheCLibraryWithThreeExponentDigits) {
  struct Case {
    const char* printfFormat;
    numtext::ExpFormat format;
  };
  const Case cases[] = {{"%+8.6E", numtext::kExpSigned}, {"%8.6E", numtext::kExpPlain}, {"%.6E", {6, 0, false}}};
  const std::vector<double> values = TrickyDoubles();
  for (const Case& c : cases) {
    int mismatches = 0;
    for (const double value : values) {
#ifdef _WIN32
      if (std::isnan(value)) continue;  // mingw-w64's printf drops a NaN's sign (NumberText.NanKeepsItsSign)
#endif
      const std::string expected = Printf(c.printfFormat, value);
      const std::string actual = Exp6(value, c.format);
      if (actual != expected && ++mismatches <= 5) {
        ADD_FAILURE() << c.printfFormat << " of " << Printf("%.17g", value) << ": got " << actual << ", expected "
                      << expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.printfFormat;
  }
}

TEST(NumberTextExp6, OtherPrecisionsAndWideFieldsMatchTheGeneralText) {
  for (const double value : {1.5, -2.5e-7, 0.0, 1e300}) {
    for (const numtext::ExpFormat format : {numtext::ExpFormat{3, 0, true}, numtext::ExpFormat{6, 20, false}}) {
      EXPECT_EQ(Exp6(value, format), numtext::ExpText(value, format));
    }
  }
}

}  // namespace
