// The time columns give every row the text WriteExpSigned and WriteFixedTime
// give it alone (those are held to the C library in number_text_test), over
// runs of rows that cross decades, zero, whole digits and rounding ties.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/number_text.h"
#include "text/time_column.h"

namespace {

struct TimeRun {
  double first;
  double interval;
  std::int64_t rows;
};

// Columns of the kinds the trace files have, and awkward ones.
std::vector<TimeRun> Runs() {
  std::vector<TimeRun> runs = {
      {-7e-6, 14e-6 / 2000000, 300000},        // a capture of 14 divisions: crosses zero
      {-7e-4, 1.0 / 214285.714285714, 200000},  // the marked layout's rate
      {0.0, 1e-9, 200000},                      // starts at zero
      {-2.5, 1e-3, 6000},                       // fixed point: whole digits come and go
      {9.99999, 1e-7, 200000},                  // leaves one whole digit
      {-1e-7, 1e-12, 200000},                   // exponents shrink towards zero
      {0.0, 0.125, 100},                        // exact ties of the fixed format
      {1e-300, 1e-301, 100},                    // beyond the quick powers
      {1e300, 1e299, 100},
      {5e6, 0.5, 200000},                       // exponent 6, then 7
      {0.0, 1e-3, 100000},                      // E-format ties: x.xxxxxx5 exactly
  };
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> firstTime(-1e-3, 1e-3);
  std::uniform_int_distribution<int> power(-12, -2);
  for (int i = 0; i < 40; ++i) {
    runs.push_back({firstTime(random), std::pow(10.0, power(random)) * (1 + i % 7) / 3.0, 20000});
  }
  return runs;
}

template <typename Column, typename Single>
void ExpectSameTexts(Single single) {
  int mismatches = 0;
  for (const TimeRun& run : Runs()) {
    Column column;
    for (std::int64_t row = 0; row < run.rows; ++row) {
      const double value = run.first + static_cast<double>(row) * run.interval;
      char got[numtext::kMaxNumberChars];
      char want[numtext::kMaxNumberChars];
      const std::string a(got, column.Put(got, value));
      const std::string b(want, single(want, value));
      if (a != b && ++mismatches <= 5) ADD_FAILURE() << "row " << row << " of " << run.first << ": " << a << " vs " << b;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TimeColumn, ExpColumnGivesEachRowItsOwnText) {
  ExpectSameTexts<numtext::ExpTimeColumn>(numtext::WriteExpSigned);
}

// A time that two channels share is put again from the words just made.
TEST(TimeColumn, ExpColumnPutsTheLastTimeAgain) {
  int mismatches = 0;
  for (const TimeRun& run : Runs()) {
    numtext::ExpTimeColumn column;
    for (std::int64_t row = 0; row < run.rows; row += 7) {
      const double value = run.first + static_cast<double>(row) * run.interval;
      char once[numtext::kMaxNumberChars];
      char again[numtext::kMaxNumberChars];
      const std::string a(once, column.Put(once, value));
      const std::string b(again, column.PutAgain(again, value));
      if (a != b && ++mismatches <= 5) ADD_FAILURE() << "row " << row << " of " << run.first << ": " << a << " vs " << b;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TimeColumn, FixedColumnGivesEachRowItsOwnText) {
  ExpectSameTexts<numtext::FixedTimeColumn>(numtext::WriteFixedTime);
}

// Values a column meets out of order: signs, zeros and what is not a number.
TEST(TimeColumn, ColumnsTakeAnyValueInTurn) {
  const double values[] = {1e-6, -1e-6, 0.0, -0.0, 1.5e-6, std::numeric_limits<double>::quiet_NaN(), 2e-6,
                           std::numeric_limits<double>::infinity(), 2.000001e-6, 9.9999995e-7, 1e-6, 3.0,
                           -3.0, 12.5, 3.00000000001, 3.000000000015, 4e-320};
  numtext::ExpTimeColumn exp;
  numtext::FixedTimeColumn fixed;
  for (double value : values) {
    char got[numtext::kMaxNumberChars];
    char want[numtext::kMaxNumberChars];
    EXPECT_EQ(std::string(got, exp.Put(got, value)), std::string(want, numtext::WriteExpSigned(want, value))) << value;
    EXPECT_EQ(std::string(got, fixed.Put(got, value)), std::string(want, numtext::WriteFixedTime(want, value)))
        << value;
  }
}

// The tidy csv's column writes each time as WriteShortestWithin does within
// a thousandth of the interval, on its quick path (intervals of a few
// digits: 1e-6, 2e-9, 0.125, 2.5) and off it.
TEST(TimeColumn, IntervalColumnGivesEachRowTheShortestTextWithin) {
  std::vector<TimeRun> runs = Runs();
  runs.push_back({-0.004301, 1e-6, 100000});
  runs.push_back({-2.5, 2.5, 1000});
  runs.push_back({0.0, 250e-9, 100000});
  runs.push_back({1e-3, -1e-6, 3000});  // times that fall
  int mismatches = 0;
  for (const TimeRun& run : runs) {
    for (char mark : {'.', ','}) {
      const numtext::IntervalTimeColumn column(run.interval, mark);
      for (std::int64_t row = 0; row < run.rows; row += mark == '.' ? 1 : 97) {
        const double value = run.first + static_cast<double>(row) * run.interval;
        char got[numtext::kMaxNumberChars];
        char want[numtext::kMaxNumberChars];
        const std::string a(got, column.Put(got, value));
        const std::string b(want, numtext::WriteShortestWithin(want, value, std::fabs(run.interval) / 1000, mark));
        if (a != b && ++mismatches <= 5) ADD_FAILURE() << "row " << row << " of " << run.first << ": " << a << " vs " << b;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TimeColumn, IntervalColumnDropsTheSumsNoise) {
  struct Case {
    double first, interval;
    std::int64_t row;
    const char* text;
  };
  const Case cases[] = {{-0.0007, 1e-6, 200, "-0.0005"},    {-0.0007, 1e-6, 700, "0"},
                        {-0.0007, 1e-6, 703, "3e-06"},     {-0.0007, 1e-6, 701, "1e-06"},
                        {-0.004301, 1e-6, 4801, "0.0005"}, {0.0, 1.0 / 214285.714285714, 3, "1.4e-05"},
                        {0.0, 0.0, 5, "0"}};
  for (const Case& c : cases) {
    const numtext::IntervalTimeColumn column(c.interval, '.');
    char text[numtext::kMaxNumberChars];
    EXPECT_EQ(std::string(text, column.Put(text, c.first + static_cast<double>(c.row) * c.interval)), c.text)
        << c.first << " + " << c.row << " * " << c.interval;
  }
}

}  // namespace
