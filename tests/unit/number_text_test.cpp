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

namespace {

std::string WithinText(double value, double tolerance, char mark = '.') {
  char buffer[numtext::kMaxNumberChars];
  return std::string(buffer, numtext::WriteShortestWithin(buffer, value, tolerance, mark));
}

// Significant digits of a text as std::to_chars writes numbers ("-0.00125" has 3, "1.5e-07" 2).
int SignificantDigitsOf(const std::string& text) {
  const std::string mantissa = text.substr(0, text.find('e'));
  std::string digits;
  for (char c : mantissa) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const std::size_t last = digits.find_last_not_of('0');
  return static_cast<int>(last - first + 1);
}

double ReadBack(const std::string& text) {
  double value = 0;
  EXPECT_TRUE(numtext::ParseNumber(text, value)) << text;
  return value;
}

}  // namespace

// The times and values of the tidy csv: the computed double's binary noise
// gone, the number kept to within the tolerance.
TEST(NumberText, ShortestWithinATolerance) {
  struct Case {
    double value;
    double tolerance;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0004999999999999996, 1e-9, "0.0005"},    // a time 1 µs apart
      {1.0842021724855044e-19, 1e-6, "0"},         // zero with the noise of a sum
      {-1e-19, 1e-6, "0"},                         // no "-0"
      {-0.060000000000000005, 2e-5, "-0.06"},      // a code's value
      {0.05859375, 0.00390625 / 1000, "0.05859"},  // 15 codes of 1/256 V: 5 digits tell it from its neighbours
      {-0.004301, 1e-9, "-0.004301"},
      {-0.0006999999999999999, 1e-9, "-0.0007"},
      {0.00004999999999999996, 1e-10, "5e-05"},  // below 1e-4: scientific, as Python prints it
      {0.5000000012, 1.5e-9, "0.5"},  // a coarser number within wins over the nearest of the finest step
      {0.99996, 5e-5, "1"},           // across a power of ten
      {12345.678, 1e-3, "12345.678"},
      {-2.5e-7, 1e-12, "-2.5e-07"},
      {3.0000000000000004e-06, 1e-12, "3e-06"},
      {1e20, 1.0, "1e+20"},                          // beyond the integer steps: the double's shortest digits
      {0.1 + 0.2, 0.0, "0.30000000000000004"},       // no tolerance: the double's shortest text
      {0.1 + 0.2, 1e-300, "0.30000000000000004"},    // a tolerance below the double's rounding
      {inf, 1e-3, "inf"},
      {-inf, 1e-3, "-inf"},
      {0.25, inf, "0.25"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithinText(c.value, c.tolerance), c.text) << Printf("%.17g", c.value);
  EXPECT_EQ(WithinText(-0.060000000000000005, 2e-5, ','), "-0,06");
  EXPECT_EQ(WithinText(std::numeric_limits<double>::quiet_NaN(), 1e-3), "nan");
  EXPECT_EQ(numtext::ShortestWithinText(0.0004999999999999996, 1e-9), "0.0005");
}

// Over random values and tolerances of every size the tidy csv meets: the
// text reads back within the tolerance, and the nearest number of one
// significant digit fewer (std::to_chars' rounding) lies outside it.
TEST(NumberText, ShortestWithinHasNoShorterNumberInside) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> valuePower(-12, 6);
  std::uniform_int_distribution<int> tolerancePower(-8, -1);
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 5; ++i) {
    const double value = unit(random) * std::pow(10.0, valuePower(random));
    const double tolerance = std::fabs(value) * std::pow(10.0, tolerancePower(random)) * (1 + std::fabs(unit(random)));
    const std::string text = WithinText(value, tolerance);
    const double back = ReadBack(text);
    // The arithmetic of the scaled steps may miss the tolerance by a few of the double's rounding steps.
    const double fuzz = 4 * std::numeric_limits<double>::epsilon() * std::fabs(value);
    if (std::fabs(back - value) > tolerance + fuzz) {
      ++failures;
      ADD_FAILURE() << text << " lies outside " << Printf("%.17g", value) << " +- " << Printf("%.3g", tolerance);
    }
    const int digits = SignificantDigitsOf(text);
    if (digits < 2) continue;
    char shorter[64];
    const std::string fewer(shorter, std::to_chars(shorter, shorter + sizeof shorter, value,
                                                   std::chars_format::scientific, digits - 2).ptr);
    if (std::fabs(ReadBack(fewer) - value) < tolerance - fuzz) {
      ++failures;
      ADD_FAILURE() << fewer << " is shorter than " << text << " and lies within " << Printf("%.17g", value)
                    << " +- " << Printf("%.3g", tolerance);
    }
  }
}

TEST(NumberText, ShortestFloatReadsBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  // 1.0024999380111694 is a float that 1.0025 does not read back as.
  const Case cases[] = {{1.0024999380111694f, "1.0024999"}, {1.0025f, "1.0025"}, {0.1f, "0.1"},
                        {-2.5e-7f, "-2.5e-07"},             {0.0f, "0"},         {16777216.0f, "16777216"}};
  for (const Case& c : cases) {
    char buffer[numtext::kMaxNumberChars];
    EXPECT_EQ(std::string(buffer, numtext::WriteShortestFloat(buffer, c.value)), c.text);
  }
  char buffer[numtext::kMaxNumberChars];
  EXPECT_EQ(std::string(buffer, numtext::WriteShortestFloat(buffer, 1.0025f, ',')), "1,0025");
}

TEST(NumberText, DecimalDigitsAndExponent) {
  struct Case {
    bool negative;
    std::uint64_t digits;
    int exponent;
    const char* text;
  };
  const Case cases[] = {{false, 5, -4, "0.0005"},         {true, 699, -6, "-0.000699"}, {false, 0, -9, "0"},
                        {false, 4301000, -9, "0.004301"}, {false, 15, 1, "150"},        {false, 25, 120, "2.5e+121"},
                        {true, 1, -100, "-1e-100"},       {false, 123456789, -4, "12345.6789"}};
  for (const Case& c : cases) {
    char buffer[numtext::kMaxNumberChars];
    EXPECT_EQ(std::string(buffer, numtext::WriteDecimal(buffer, c.negative, c.digits, c.exponent)), c.text);
  }
}

// The numbers of --info: four significant digits, a prefix of 1000 within
// y..Y, a power of ten that is a multiple of three beyond (never hundreds
// of digits for an absurd rate).
TEST(NumberText, EngineeringNotation) {
  struct Case {
    double value;
    const char* unit;
    const char* text;
  };
  for (const Case& c : {Case{0.5, "V", "500 mV"}, Case{0.0005, "V", "500 uV"}, Case{1e-9, "s", "1 ns"},
                        Case{-0.25, "V", "-250 mV"}, Case{1e6, "S/s", "1 MS/s"}, Case{214285.71428, "S/s", "214.3 kS/s"},
                        Case{0, "V", "0 V"}, Case{999.96, "V", "1 kV"}, Case{0.00099996, "V", "1 mV"},
                        Case{12.5, "", "12.5"}, Case{1e-30, "s", "1e-30 s"}, Case{-2.5e-25, "s", "-250e-27 s"},
                        Case{1e27, "S/s", "1e+27 S/s"}, Case{999.96e24, "S/s", "1e+27 S/s"},
                        Case{std::numeric_limits<double>::max(), "S/s", "179.8e+306 S/s"},
                        Case{std::numeric_limits<double>::denorm_min(), "s", "4.941e-324 s"},
                        Case{std::numeric_limits<double>::infinity(), "s", "inf s"},
                        Case{-std::numeric_limits<double>::infinity(), "s", "-inf s"},
                        Case{std::numeric_limits<double>::quiet_NaN(), "V", "nan V"}}) {
    EXPECT_EQ(numtext::EngineeringText(c.value, c.unit), c.text) << c.value;
  }
}
