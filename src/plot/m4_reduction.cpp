#include "plot/m4_reduction.h"

#include <algorithm>

namespace plot {

namespace {

void Append(std::vector<SamplePoint>& line, const SamplePoint& point) {
  if (!line.empty() && line.back().time == point.time && line.back().value == point.value) return;
  line.push_back(point);
}

}  // namespace

ReducedSeries MakeReducedSeries(double from, double to, std::size_t columns) {
  ReducedSeries series;
  series.from = from;
  series.to = to;
  series.columns.resize(std::max<std::size_t>(columns, 1));
  series.columnsPerSecond = to > from ? static_cast<double>(series.columns.size()) / (to - from) : 0;
  return series;
}

void AddSamples(ReducedSeries& series, std::span<const double> times, std::span<const double> values) {
  const std::size_t rows = std::min(times.size(), values.size());
  const std::size_t last = series.columns.size() - 1;
  const auto columnOf = [&](double time) {
    return std::min(static_cast<std::size_t>((time - series.from) * series.columnsPerSecond), last);
  };
  std::size_t r = 0;
  while (r < rows) {
    const double time = times[r];
    if (time < series.from || time > series.to || std::isnan(values[r])) {
      AddSample(series, time, values[r]);
      ++r;
      continue;
    }
    // A run of samples inside the window that fall into one column.
    const std::size_t index = columnOf(time);
    ColumnExtent column = series.columns[index];
    if (!column.used) {
      const SamplePoint first{time, values[r]};
      column = {first, first, first, first, true};
      ++r;
    }
    for (; r < rows; ++r) {
      const double t = times[r];
      const double v = values[r];
      if (t > series.to || std::isnan(v) || columnOf(t) != index) break;
      column.last = {t, v};
      if (v < column.lowest.value) column.lowest = {t, v};
      if (v > column.highest.value) column.highest = {t, v};
    }
    series.columns[index] = column;
  }
}

std::vector<SamplePoint> ReducedLine(const ReducedSeries& series) {
  std::vector<SamplePoint> line;
  if (series.hasBefore) Append(line, series.before);
  for (const ColumnExtent& column : series.columns) {
    if (!column.used) continue;
    Append(line, column.first);
    const bool lowFirst = column.lowest.time <= column.highest.time;
    Append(line, lowFirst ? column.lowest : column.highest);
    Append(line, lowFirst ? column.highest : column.lowest);
    Append(line, column.last);
  }
  if (series.hasAfter) Append(line, series.after);
  return line;
}

bool ValueRange(const ReducedSeries& series, double& lowest, double& highest) {
  bool any = false;
  for (const ColumnExtent& column : series.columns) {
    if (!column.used) continue;
    lowest = any ? std::min(lowest, column.lowest.value) : column.lowest.value;
    highest = any ? std::max(highest, column.highest.value) : column.highest.value;
    any = true;
  }
  return any;
}

}  // namespace plot
