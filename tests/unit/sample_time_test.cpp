// The quick time column of the sample logs against the C library's printf
// (exponent widened to three digits), over runs of consecutive indices: the
// state it keeps from one time to the next must never show in the text.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loggers/logger_file.h"
#include "loggers/sample_time.h"
#include "reference_text.h"

namespace {

struct IndexRun {
  double rate;
  std::uint64_t first;
  std::uint32_t count;
};

std::vector<IndexRun> IndexRuns() {
  std::vector<IndexRun> runs;
  // Rates whose times tie at the seventh digit (eight-digit indices ending in
  // 5 over 1, 2 and 0.2), rates of instruments, and times crossing powers of
  // ten, from index 0 and near the end of the 32-bit range.
  for (const double rate : {1.0, 2.0, 0.2, 1e6, 1e3, 44100.0, 3.0, 1.0 / 3.0, 7e-3, 2.5e9, 1e-300, 1e300, -1e6}) {
    for (const std::uint64_t first : {std::uint64_t{0}, std::uint64_t{999000}, std::uint64_t{9999000},
                                      std::uint64_t{12345000}, std::uint64_t{4294966000}}) {
      runs.push_back({rate, first, 3000});
    }
  }
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> decade(-20, 20);
  std::uniform_int_distribution<std::uint64_t> index(0, 0xFFFFFFFFu);
  for (int i = 0; i < 300; ++i) runs.push_back({std::pow(10.0, decade(random)), index(random), 2500});
  return runs;
}

TEST(SampleTime, MatchesTheCLibraryOverRunsOfIndices) {
  int mismatches = 0;
  for (const IndexRun& run : IndexRuns()) {
    SampleTimeWriter times(run.rate);
    for (std::uint64_t n = run.first; n < run.first + run.count; ++n) {
      const double time = static_cast<double>(n) / run.rate;
      std::string expected;
      reference::AppendPrintf(expected, "%+8.6E", time);
      char text[kLoggerRowChars];
      const std::string actual(text, times.Write(text, n));
      if (actual != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "index " << n << " at rate " << run.rate << ": got " << actual << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(SampleTime, RatesWithoutAQuickPathGoTheGeneralWay) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (const double rate : {0.0, -0.0, kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN()}) {
    SampleTimeWriter times(rate);
    for (std::uint64_t n = 0; n < 3; ++n) {
      char quick[kLoggerRowChars];
      char general[kLoggerRowChars];
      EXPECT_EQ(std::string(quick, times.Write(quick, n)),
                std::string(general, WriteRowTime(general, static_cast<double>(n) / rate)))
          << rate << " " << n;
    }
  }
}

}  // namespace
