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
