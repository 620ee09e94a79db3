// The M4 reduction: the samples that fall into one pixel column are kept as
// four, the first, the last, the lowest and the highest, each with its time.
// A line through them draws the same pixels as a line through every sample,
// so no spike is lost, and memory stays four points per column whatever the
// capture's length.
#pragma once

#include <cmath>
#include <cstddef>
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

// Adds one sample; samples come in time order. NaN values (no sample) are skipped.
inline void AddSample(ReducedSeries& series, double time, double value) {
  if (std::isnan(value)) return;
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
  std::size_t index = static_cast<std::size_t>((time - series.from) * series.columnsPerSecond);
  if (index >= series.columns.size()) index = series.columns.size() - 1;
  ColumnExtent& column = series.columns[index];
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

// The points of the line, in time order: per used column its first, lowest
// and highest (in the order they came) and last, without repeats.
std::vector<SamplePoint> ReducedLine(const ReducedSeries& series);

// The lowest and highest value inside the window; false when it holds none.
bool ValueRange(const ReducedSeries& series, double& lowest, double& highest);

}  // namespace plot
