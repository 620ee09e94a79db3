// The reduction's fast paths (raw codes, digital bits, raw pieces of the
// capture model) against the general path: the same kept points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "plot/figure.h"
#include "plot/m4_reduction.h"
#include "samples.h"
#include "test_support.h"
#include "waveform/time_base.h"

namespace {

using plot::ColumnExtent;
using plot::ReducedSeries;
using plot::RowTiming;
using plot::SamplePoint;

bool Same(const SamplePoint& a, const SamplePoint& b) { return a.time == b.time && a.value == b.value; }

// Every kept point of two reductions, columns and both sides, compared exactly.
void ExpectSameSeries(const ReducedSeries& fast, const ReducedSeries& general, const std::string& what) {
  ASSERT_EQ(fast.columns.size(), general.columns.size()) << what;
  EXPECT_EQ(fast.hasBefore, general.hasBefore) << what;
  EXPECT_EQ(fast.hasAfter, general.hasAfter) << what;
  if (fast.hasBefore && general.hasBefore) {
    EXPECT_TRUE(Same(fast.before, general.before)) << what;
  }
  if (fast.hasAfter && general.hasAfter) {
    EXPECT_TRUE(Same(fast.after, general.after)) << what;
  }
  for (std::size_t c = 0; c < fast.columns.size(); ++c) {
    const ColumnExtent& a = fast.columns[c];
    const ColumnExtent& b = general.columns[c];
    ASSERT_EQ(a.used, b.used) << what << ", column " << c;
    if (!a.used) continue;
    EXPECT_TRUE(Same(a.first, b.first) && Same(a.last, b.last) && Same(a.lowest, b.lowest) &&
                Same(a.highest, b.highest))
        << what << ", column " << c;
  }
}

struct FastCase {
  const char* name;
  RowTiming timing;
  double from, to;       // the window
  std::size_t columns;
  std::size_t piece;     // rows per call of the fast path
  std::uint64_t firstRow;
};

// Windows around, inside and beside the rows 1000 to 1000 + kRows at awkward intervals.
constexpr std::size_t kRows = 20011;
const FastCase kCases[] = {
    {"whole", {-1e-3, 1e-7}, -1e-3 + 1000e-7, -1e-3 + 21010e-7, 1200, 65536, 1000},
    {"inside, odd pieces", {-1e-3, 1e-7 / 3}, -1e-3 + 4000e-7 / 3, -1e-3 + 15000e-7 / 3, 1200, 777, 1000},
    {"more columns than rows", {0.5, 0.1}, 100, 2000, 50000, 4093, 1000},
    {"one column", {0, 1}, 0, 1e9, 1, 100, 1000},
    {"window beside the rows", {2, 1e-3}, 100, 200, 640, 1000, 1000},
    {"window in one gap", {0, 1}, 5000.25, 5000.75, 1200, 333, 1000},
};

// Codes with noise, steps and one-sample spikes at both ends of the range.
std::vector<std::uint16_t> TestCodes(std::uint16_t top) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> noise(-3, 3);
  std::vector<std::uint16_t> codes(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    const int level = (i / 2500) % 2 == 0 ? top / 4 : 3 * top / 4;
    codes[i] = static_cast<std::uint16_t>(level + noise(random));
  }
  codes[7] = 0;
  codes[9001] = top;
  codes[kRows - 1] = top;
  return codes;
}

TEST(FastReduction, CodeRowsKeepWhatEverySampleKeeps) {
  for (const int sampleBytes : {1, 2}) {
    const std::vector<std::uint16_t> codes = TestCodes(sampleBytes == 1 ? 255 : 65535);
    // Rising and falling scales; the falling one keeps the highest code as the lowest value.
    for (const double voltsPerDivision : {0.05, -2.5e-3}) {
      std::vector<double> values(sampleBytes == 1 ? 256 : 65536);
      for (std::size_t code = 0; code < values.size(); ++code) {
        values[code] = CodeValue(static_cast<int>(code), CentreCode(sampleBytes), voltsPerDivision, 25, 0.125);
      }
      ASSERT_TRUE(plot::IsStrictlyMonotonic(values));
      for (const FastCase& c : kCases) {
        ReducedSeries fast = plot::MakeReducedSeries(c.from, c.to, c.columns);
        ReducedSeries general = fast;
        for (std::size_t i = 0; i < kRows; ++i) {
          const std::uint64_t row = c.firstRow + i;
          plot::AddSample(general, RowTime(c.timing.firstTime, c.timing.interval, static_cast<std::int64_t>(row)),
                          values[codes[i]]);
        }
        for (std::size_t i = 0; i < kRows; i += c.piece) {
          const std::size_t n = std::min(c.piece, kRows - i);
          plot::AddCodeRows(fast, c.timing, c.firstRow + i, std::span(codes).subspan(i, n), values);
        }
        ExpectSameSeries(fast, general, std::string(c.name) + ", " + std::to_string(sampleBytes) + " bytes, " +
                                            std::to_string(voltsPerDivision) + " V/div");
      }
    }
  }
}

TEST(FastReduction, BitRowsKeepWhatEverySampleKeeps) {
  // Long runs, single-row pulses and a stretch that toggles every row.
  std::vector<std::uint8_t> levels(kRows);
  for (std::size_t i = 0; i < kRows; ++i) levels[i] = (i / 1500) % 2;
  for (std::size_t i = 12000; i < 12200; ++i) levels[i] = i % 2;
  levels[3001] ^= 1;
  levels[4500] ^= 1;
  levels[kRows - 1] ^= 1;
  for (const FastCase& c : kCases) {
    for (const std::uint64_t shift : {0u, 3u, 7u}) {  // rows that start inside a byte
      const std::uint64_t firstRow = c.firstRow + shift;
      ReducedSeries fast = plot::MakeReducedSeries(c.from, c.to, c.columns);
      ReducedSeries general = fast;
      for (std::size_t i = 0; i < kRows; ++i) {
        plot::AddSample(general,
                        RowTime(c.timing.firstTime, c.timing.interval, static_cast<std::int64_t>(firstRow + i)),
                        levels[i]);
      }
      for (std::size_t i = 0; i < kRows; i += c.piece) {
        const std::size_t n = std::min(c.piece, kRows - i);
        const std::uint64_t pieceRow = firstRow + i;
        // The piece's bits as the capture model hands them: from the byte of its first row.
        std::vector<std::uint8_t> bits((pieceRow % 8 + n + 7) / 8);
        for (std::size_t k = 0; k < n; ++k) {
          const std::uint64_t bit = pieceRow % 8 + k;
          bits[bit / 8] |= static_cast<std::uint8_t>(levels[i + k] << (bit % 8));
        }
        plot::AddBitRows(fast, c.timing, pieceRow, n, bits);
      }
      ExpectSameSeries(fast, general, std::string(c.name) + ", shift " + std::to_string(shift));
    }
  }
}

TEST(FastReduction, OnlyStrictlyMonotonicCodeScalesQualify) {
  EXPECT_TRUE(plot::IsStrictlyMonotonic(std::vector<double>{-1, 0, 2}));
  EXPECT_TRUE(plot::IsStrictlyMonotonic(std::vector<double>{3, 1, -7}));
  EXPECT_FALSE(plot::IsStrictlyMonotonic(std::vector<double>{0, 0, 0}));  // a zero scale
  EXPECT_FALSE(plot::IsStrictlyMonotonic(std::vector<double>{0, 1, 1, 2}));
  EXPECT_FALSE(plot::IsStrictlyMonotonic(std::vector<double>{0, 2, 1}));
  EXPECT_FALSE(plot::IsStrictlyMonotonic(std::vector<double>{0, std::nan(""), 2}));
  EXPECT_FALSE(plot::IsStrictlyMonotonic(std::vector<double>{}));
  EXPECT_TRUE(plot::IsRisingTiming({-1, 1e-9}));
  EXPECT_FALSE(plot::IsRisingTiming({0, 0}));  // a group without a time base
  EXPECT_FALSE(plot::IsRisingTiming({0, -1}));
  EXPECT_FALSE(plot::IsRisingTiming({0, INFINITY}));
}

// The general path for a figure's group: every row's time and value from
// the capture model's ordinary pieces, one AddSamples per piece.
void ReduceGeneral(const std::string& path, const capture::CaptureInfo& info, std::size_t group,
                   const capture::RowRange& rows, std::vector<ReducedSeries>& series) {
  capture::SampleRequest request;
  request.group = group;
  request.rows = rows;
  request.rowsPerPiece = 4099;
  ASSERT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const capture::SamplePiece& piece) {
              for (std::size_t k = 0; k < piece.columns.size(); ++k) {
                plot::AddSamples(series[k], piece.columns[k].times, piece.columns[k].values);
              }
              return true;
            }),
            RC_OK);
}

// Each waveform layout's figure (built from raw codes and bits in pieces
// that start inside a byte of the digital lines) against the general path,
// whole and in a window that starts between rows.
TEST(FastReduction, FiguresOfEveryLayoutMatchTheGeneralPath) {
  testing_support::ScratchDirectory scratch;
  for (const SampleFile& file : DemoSamples(70001)) {
    const std::string path = scratch.File(file.name);
    testing_support::WriteFileBytes(path, file.bytes);
    const capture::CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
    if (info.family != FAMILY_WAVEFORM) continue;
    plot::Figure whole;
    ASSERT_EQ(plot::BuildFigure(path.c_str(), {}, whole), RC_OK) << file.name;
    for (const double start : {0.0, 0.3037}) {
      plot::FigureRequest request;
      request.columns = 977;
      request.from = whole.from + start * (whole.to - whole.from);
      request.to = whole.to - 0.0001 * (whole.to - whole.from);
      plot::Figure figure;
      ASSERT_EQ(plot::BuildFigure(path.c_str(), request, figure), RC_OK) << file.name;
      ASSERT_EQ(figure.panels.size(), info.groups.size()) << file.name;
      for (std::size_t g = 0; g < info.groups.size(); ++g) {
        std::vector<ReducedSeries> general(info.groups[g].channels.size(),
                                           plot::MakeReducedSeries(figure.from, figure.to, request.columns));
        ReduceGeneral(path, info, g, {}, general);
        for (std::size_t k = 0; k < general.size(); ++k) {
          ExpectSameSeries(figure.panels[g].signals[k].series, general[k],
                           file.name + " " + figure.panels[g].signals[k].name + " from " + std::to_string(start));
        }
      }
    }
  }
}

}  // namespace
