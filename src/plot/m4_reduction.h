// The M4 reduction: the samples that fall into one pixel column are kept as
// four, the first, the last, the lowest and the highest, each with its time.
// A line through them draws the same pixels as a line through every sample,
// so no spike is lost, and memory stays four points per column whatever the
// capture's length.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plot {

struct SamplePoint {
  double time = 0;
  double value = 0;
};

// The samples of one column.
struct ColumnExtent {
  SamplePoint first, last, lowest, highest;
  bool used = false;
};

// One signal reduced onto `columns.size()` columns over [from, to]. The
// samples just before and just after the window are kept too, so that the
// line enters and leaves the picture where it should.
struct ReducedSeries {
  double from = 0;
  double to = 1;
  double columnsPerSecond = 0;
  std::vector<ColumnExtent> columns;
  SamplePoint before, after;
  bool hasBefore = false, hasAfter = false;
};

ReducedSeries MakeReducedSeries(double from, double to, std::size_t columns);

// Whether a time lies in the window (false for NaN).
inline bool InWindow(const ReducedSeries& series, double time) { return time >= series.from && time <= series.to; }

// The column of a time inside the window (times outside it, or NaN, give
// the nearer end column).
inline std::size_t ColumnOf(const ReducedSeries& series, double time) {
  const double offset = (time - series.from) * series.columnsPerSecond;
  if (!(offset >= 0)) return 0;
  const std::size_t last = series.columns.size() - 1;
  return offset < static_cast<double>(last) ? static_cast<std::size_t>(offset) : last;
}

// Adds one sample; samples come in time order. NaN values (no sample) and
// NaN times (a broken time base) are skipped.
inline void AddSample(ReducedSeries& series, double time, double value) {
  if (std::isnan(value) || std::isnan(time)) return;
  const SamplePoint point{time, value};
  if (time < series.from) {
    series.before = point;
    series.hasBefore = true;
    return;
  }
  if (time > series.to) {
    if (!series.hasAfter) series.after = point;
    series.hasAfter = true;
    return;
  }
  ColumnExtent& column = series.columns[ColumnOf(series, time)];
  if (!column.used) {
    column = {point, point, point, point, true};
    return;
  }
  column.last = point;
  if (value < column.lowest.value) column.lowest = point;
  if (value > column.highest.value) column.highest = point;
}

// Adds samples in time order, the same as AddSample one by one; the samples
// of one column are gathered in registers before the column is written.
void AddSamples(ReducedSeries& series, std::span<const double> times, std::span<const double> values);

// A uniformly timed signal: row r is at RowTime(firstTime, interval, r),
// the classic rows' time. The fast paths below take it when the interval is
// positive and finite.
struct RowTiming {
  double firstTime = 0;
  double interval = 0;
};
bool IsRisingTiming(RowTiming timing);

// Whether `values` (the value of each code) rise or fall strictly with the
// code, so that the lowest code of a column is its lowest or highest value;
// false for anything else (equal neighbours, NaN).
bool IsStrictlyMonotonic(std::span<const double> values);

// The rows [firstRow, firstRow + codes.size()) of a uniformly timed signal
// as raw codes, with values[code] their values: the same kept points as
// AddSample of every row, at the cost of a min and max over the codes of
// each column. Needs IsRisingTiming(timing), IsStrictlyMonotonic(values) and
// every code below values.size().
void AddCodeRows(ReducedSeries& series, RowTiming timing, std::uint64_t firstRow, std::span<const std::uint16_t> codes,
                 std::span<const double> values);

// The rows [firstRow, firstRow + rows) of a uniformly timed digital line,
// row firstRow + i at bit (firstRow % 8 + i) of `bits` (least significant
// first), valued 0 or 1: the same kept points as AddSample of every row,
// found a word at a time. Needs IsRisingTiming(timing).
void AddBitRows(ReducedSeries& series, RowTiming timing, std::uint64_t firstRow, std::size_t rows,
                std::span<const std::uint8_t> bits);

// The points of the line, in time order: per used column its first, lowest
// and highest (in the order they came) and last, without repeats.
std::vector<SamplePoint> ReducedLine(const ReducedSeries& series);

// The lowest and highest value inside the window; false when it holds none.
bool ValueRange(const ReducedSeries& series, double& lowest, double& highest);

}  // namespace plot
