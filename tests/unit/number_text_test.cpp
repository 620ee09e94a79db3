// Every format of the number text module against the C library's printf,
// over random doubles of every magnitude, rounding ties and their
// neighbours, and time columns (the E-formats with the exponent widened to
// three digits). The fast double-arithmetic paths and the exact fallback are
// both reached by these values.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/number_text.h"

namespace {

std::string Printf(const char* format, double value) {
  char buffer[512];
  const int length = std::snprintf(buffer, sizeof buffer, format, value);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// The C library's E-format with the exponent widened to at least three digits.
std::string PrintfWideExponent(const char* format, double value) {
  std::string text = Printf(format, value);
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;  // inf and nan have no exponent
  std::size_t digits = e + 2;
  std::size_t end = digits;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end - digits < 3) text.insert(digits, 3 - (end - digits), '0');
  return text;
}

// Doubles that lie exactly half-way between two texts of the formats tested:
// 8 significant digits ending in 5 (the E-formats with 6 decimals), and
// multiples of an odd number of 2^-12, 2^-10 and 2^-2 (11, 9 and 1 decimals).
std::vector<double> RoundingTies(std::mt19937_64& random) {
  std::vector<double> ties;
  std::uniform_int_distribution<long long> any(1, 1LL << 40);
  for (int decimals = 0; decimals <= 8; ++decimals) {
    long long fivePower = 1;
    for (int i = 0; i < decimals; ++i) fivePower *= 5;
    for (int i = 0; i < 300; ++i) {
      // An odd multiple of 5^decimals with 8 digits that ends in 5.
      long long n = (10000000 + any(random) % 90000000) / fivePower * fivePower;
      if (n % 2 == 0) n += fivePower;
      if (n % 10 != 5 || n >= 100000000) continue;
      const double tie = std::ldexp(static_cast<double>(n / fivePower), -decimals);
      ties.push_back(tie);
      ties.push_back(-tie);
    }
  }
  for (int shift : {12, 10, 2}) {
    for (int i = 0; i < 1000; ++i) ties.push_back(std::ldexp(static_cast<double>(any(random) % (1LL << 30) | 1), -shift));
  }
  return ties;
}

// Random doubles of every magnitude: random bit patterns (subnormals,
// infinities and NaNs included), decimal fractions whose rounding ties, and
// the special values.
std::vector<double> SampleDoubles() {
  std::mt19937_64 random(20261215);
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.5,
                                0.5,
                                0.25,
                                0.35,
                                2.5,
                                1e-300,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                9.9999995,
                                999999.95,
                                0.000001,
                                -7e-6};
  for (int i = 0; i < 30000; ++i) values.push_back(std::bit_cast<double>(random()));
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<long long> mantissa(-99999999, 99999999);
  for (int i = 0; i < 30000; ++i) {
    values.push_back(static_cast<double>(mantissa(random)) * std::pow(10.0, exponent(random)));
  }
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<double>(mantissa(random) % 2000) / 8.0);
  for (double tie : RoundingTies(random)) {
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 2 * tie));
  }
  // The time columns: a first time plus a row number times a sample interval.
  const double firstTimes[] = {0.0, -7e-6, -7e-4, -1.4e-3, 1e-9, -2.5};
  const double intervals[] = {1e-6, 1.0 / 214285.714285714, 2e-9, 4e-10, 1e-3, 0.5e-3};
  std::uniform_int_distribution<int> row(0, 4000000);
  for (double first : firstTimes) {
    for (double interval : intervals) {
      for (int i = 0; i < 300; ++i) values.push_back(first + static_cast<double>(row(random)) * interval);
    }
  }
  return values;
}

struct ExpCase {
  const char* printfFormat;
  numtext::ExpFormat format;
};

struct FixedCase {
  const char* printfFormat;
  numtext::FixedFormat format;
};

// Whether the C library is the reference for `value`: mingw-w64's printf
// drops the sign of a NaN, which glibc's and the number text keep on every
// platform (NanKeepsItsSign).
bool PrintfIsReferenceFor(double value) {
#ifdef _WIN32
  return !std::isnan(value);
#else
  (void)value;
  return true;
#endif
}

class ExpFormatTest : public ::testing::TestWithParam<ExpCase> {};
class FixedFormatTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(ExpFormatTest, MatchesTheCLibraryWithThreeExponentDigits) {
  const ExpCase& c = GetParam();
  int mismatches = 0;
  for (double value : SampleDoubles()) {
    if (!PrintfIsReferenceFor(value)) continue;
    const std::string expected = PrintfWideExponent(c.printfFormat, value);
    const std::string actual = numtext::ExpText(value, c.format);
    if (actual != expected && ++mismatches <= 5) {
      ADD_FAILURE() << c.printfFormat << " of " << Printf("%.17g", value) << ": got " << actual << ", expected "
                    << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_P(FixedFormatTest, MatchesTheCLibrary) {
  const FixedCase& c = GetParam();
  int mismatches = 0;
  for (double value : SampleDoubles()) {
    if (!PrintfIsReferenceFor(value)) continue;
    const std::string expected = Printf(c.printfFormat, value);
    const std::string actual = numtext::FixedText(value, c.format);
    if (actual != expected && ++mismatches <= 5) {
      ADD_FAILURE() << c.printfFormat << " of " << Printf("%.17g", value) << ": got " << actual << ", expected "
                    << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExpFormatTest,
                         ::testing::Values(ExpCase{"%+8.6E", numtext::kExpSigned},
                                           ExpCase{"%8.6E", numtext::kExpPlain},
                                           ExpCase{"%.1E", numtext::ExpFormat{1, 0, false}},
                                           ExpCase{"%+.9E", numtext::ExpFormat{9, 0, true}},
                                           ExpCase{"%.12E", numtext::ExpFormat{12, 0, false}}));

INSTANTIATE_TEST_SUITE_P(Formats, FixedFormatTest,
                         ::testing::Values(FixedCase{"%14.11f", numtext::kFixedTime},
                                           FixedCase{"%12.9f", numtext::kFixedScale},
                                           FixedCase{"%.1f", numtext::kFixedOneDecimal},
                                           FixedCase{"%04.1f", numtext::FixedFormat{1, 4, true, false}},
                                           FixedCase{"%+.0f", numtext::FixedFormat{0, 0, false, true}},
                                           FixedCase{"%.15f", numtext::FixedFormat{15, 0, false, false}},
                                           FixedCase{"%.17f", numtext::FixedFormat{17, 0, false, false}}));

// The in-line writers of the time columns give the text of their format.
TEST(NumberText, ColumnWritersMatchTheCLibrary) {
  int mismatches = 0;
  for (double value : SampleDoubles()) {
    if (!PrintfIsReferenceFor(value)) continue;
    char buffer[numtext::kMaxNumberChars];
    const std::string exp(buffer, numtext::WriteExpSigned(buffer, value));
    const std::string fixed(buffer, numtext::WriteFixedTime(buffer, value));
    if (exp != PrintfWideExponent("%+8.6E", value) && ++mismatches <= 5) {
      ADD_FAILURE() << "%+8.6E of " << Printf("%.17g", value) << ": got " << exp;
    }
    if (fixed != Printf("%14.11f", value) && ++mismatches <= 5) {
      ADD_FAILURE() << "%14.11f of " << Printf("%.17g", value) << ": got " << fixed;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(NumberText, ExamplesFromTheFileFormats) {
  EXPECT_EQ(numtext::ExpText(1.5, numtext::kExpSigned), "+1.500000E+000");
  EXPECT_EQ(numtext::ExpText(0.001, numtext::kExpPlain), "1.000000E-003");
  EXPECT_EQ(numtext::ExpText(214285.7, numtext::kExpSigned), "+2.142857E+005");
  EXPECT_EQ(numtext::ExpText(1e-300, numtext::kExpSigned), "+1.000000E-300");
  EXPECT_EQ(numtext::FixedText(0.000001, numtext::kFixedTime), " 0.00000100000");
  EXPECT_EQ(numtext::FixedText(1e-6, numtext::kFixedScale), " 0.000001000");
  EXPECT_EQ(numtext::FixedText(1e300, numtext::kFixedOneDecimal).size(), 303u);
}

TEST(NumberText, NanKeepsItsSign) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(numtext::ExpText(nan, numtext::kExpSigned), "    +NAN");
  EXPECT_EQ(numtext::ExpText(-nan, numtext::kExpSigned), "    -NAN");
  EXPECT_EQ(numtext::ExpText(nan, numtext::kExpPlain), "     NAN");
  EXPECT_EQ(numtext::ExpText(-nan, numtext::kExpPlain), "    -NAN");
  EXPECT_EQ(numtext::FixedText(nan, numtext::kFixedTime), "           nan");
  EXPECT_EQ(numtext::FixedText(-nan, numtext::kFixedTime), "          -nan");
  EXPECT_EQ(numtext::FixedText(-nan, numtext::kFixedOneDecimal), "-nan");
}

TEST(NumberText, IntegersMatchTheCLibrary) {
  struct Case {
    std::int64_t value;
    int width;
    bool zeroPad;
    const char* expected;
  };
  const Case cases[] = {{0, 0, false, "0"},        {-2147483648LL, 0, false, "-2147483648"},
                        {7, 2, true, "07"},        {2021, 4, true, "2021"},
                        {3, 4, true, "0003"},      {-5, 3, true, "-05"},
                        {42, 5, false, "   42"}};
  for (const Case& c : cases) {
    std::string text;
    numtext::AppendInt(text, c.value, c.width, c.zeroPad);
    EXPECT_EQ(text, c.expected) << c.value;
  }
}

}  // namespace

// The shortest text against std::to_chars (which it keeps for the values its
// exact integer path leaves): the sample doubles, random ones of every
// exponent the integer path takes and just beyond, the binades' ends with
// their neighbours, and whole runs of time columns.
TEST(NumberText, ShortestMatchesToChars) {
  std::vector<double> values = SampleDoubles();
  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 52) - 1);
  for (int biased = 1075 - 92; biased <= 1075 + 2; ++biased) {
    const std::uint64_t exponent = static_cast<std::uint64_t>(biased) << 52;
    for (int i = 0; i < 4000; ++i) values.push_back(std::bit_cast<double>(exponent | mantissa(random)));
    const double power = std::bit_cast<double>(exponent);
    for (double v : {power, std::nextafter(power, 0.0), std::nextafter(power, 2 * power)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  const double firstTimes[] = {-0.004301, -7e-4, 0.0, 1e-9, -2.5, 12.5};
  const double intervals[] = {1e-6, 1.0 / 214285.714285714, 2e-9, 0.5e-3, 5e-7};
  for (double first : firstTimes) {
    for (double interval : intervals) {
      for (int row = 0; row < 20000; ++row) values.push_back(first + static_cast<double>(row) * interval);
    }
  }
  int mismatches = 0;
  for (double value : values) {
    char expected[64];
    char* expectedEnd = std::to_chars(expected, expected + sizeof expected, value).ptr;
    for (char mark : {'.', ','}) {
      char buffer[numtext::kMaxNumberChars];
      char* end = numtext::WriteShortest(buffer, value, mark);
      const std::string actual(buffer, static_cast<std::size_t>(end - buffer));
      std::string wanted(expected, static_cast<std::size_t>(expectedEnd - expected));
      std::replace(wanted.begin(), wanted.end(), '.', mark);
      if (actual != wanted && ++mismatches <= 5) {
        ADD_FAILURE() << "shortest of " << Printf("%.17g", value) << ": got " << actual << ", expected " << wanted;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}
