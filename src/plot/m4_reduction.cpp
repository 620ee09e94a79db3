#include "plot/m4_reduction.h"

#include <algorithm>
#include <bit>

#include "waveform/time_base.h"

namespace plot {

namespace {

void Append(std::vector<SamplePoint>& line, const SamplePoint& point) {
  if (!line.empty() && line.back().time == point.time && line.back().value == point.value) return;
  line.push_back(point);
}

// The samples of a run of rows in one column, as AddSample would keep them
// had the column seen only them.
struct RunExtent {
  SamplePoint first, last, lowest, highest;
};

// Adds a run to its column: the same as adding its rows one by one, since
// the lowest and highest of the run are their first occurrences.
void AddRun(ColumnExtent& column, const RunExtent& run) {
  if (!column.used) {
    column = {run.first, run.last, run.lowest, run.highest, true};
    return;
  }
  column.last = run.last;
  if (run.lowest.value < column.lowest.value) column.lowest = run.lowest;
  if (run.highest.value > column.highest.value) column.highest = run.highest;
}

// Splits the rows [first, end) of a uniformly timed signal where their place
// changes: before the window, in column k, after the window. The place of a
// row only grows with the row, so each run's end is found by bisection, with
// the same arithmetic as AddSample. Calls run(place, a, b) per run, where
// place is -1 before the window, columns.size() after it.
template <typename Run>
void ForEachRun(const ReducedSeries& series, RowTiming timing, std::uint64_t first, std::uint64_t end, Run run) {
  const auto after = static_cast<std::ptrdiff_t>(series.columns.size());
  const auto placeOf = [&](std::uint64_t row) -> std::ptrdiff_t {
    const double time = RowTime(timing.firstTime, timing.interval, static_cast<std::int64_t>(row));
    if (time < series.from) return -1;
    if (time > series.to) return after;
    return static_cast<std::ptrdiff_t>(ColumnOf(series, time));
  };
  for (std::uint64_t a = first; a < end;) {
    const std::ptrdiff_t place = placeOf(a);
    std::uint64_t low = a + 1, high = end;  // the run ends in [low, high]
    while (low < high) {
      const std::uint64_t middle = low + (high - low) / 2;
      if (placeOf(middle) == place) low = middle + 1;
      else high = middle;
    }
    run(place, a, low);
    a = low;
  }
}

// Keeps the rows before and after the window as AddSample does: the last
// row before it, the first row after it.
template <typename PointAt>
void AddOutside(ReducedSeries& series, std::ptrdiff_t place, std::uint64_t a, std::uint64_t b, PointAt pointAt) {
  if (place < 0) {
    series.before = pointAt(b - 1);
    series.hasBefore = true;
  } else if (!series.hasAfter) {
    series.after = pointAt(a);
    series.hasAfter = true;
  }
}

// The first and last index of the lowest and of the highest code.
struct CodeExtremes {
  std::size_t lowAt = 0, highAt = 0;
};
CodeExtremes ExtremesOf(const std::uint16_t* codes, std::size_t count) {
  std::uint16_t low = codes[0], high = codes[0];
  for (std::size_t i = 1; i < count; ++i) {
    low = std::min(low, codes[i]);
    high = std::max(high, codes[i]);
  }
  return {static_cast<std::size_t>(std::find(codes, codes + count, low) - codes),
          static_cast<std::size_t>(std::find(codes, codes + count, high) - codes)};
}

bool BitAt(const std::uint8_t* bits, std::uint64_t index) { return (bits[index / 8] >> (index % 8)) & 1u; }

// The first bit index in [from, to) whose bit differs from `level`; `to` when none.
std::uint64_t FirstOther(const std::uint8_t* bits, std::uint64_t from, std::uint64_t to, bool level) {
  const std::uint8_t same = level ? 0xFF : 0x00;
  std::uint64_t i = from;
  for (; i < to && i % 64 != 0; ++i) {
    if (BitAt(bits, i) != level) return i;
  }
  for (; i + 64 <= to; i += 64) {
    std::uint64_t word = 0;
    for (int k = 7; k >= 0; --k) word = word << 8 | static_cast<std::uint8_t>(bits[i / 8 + k] ^ same);
    if (word != 0) return i + static_cast<std::uint64_t>(std::countr_zero(word));
  }
  for (; i < to; ++i) {
    if (BitAt(bits, i) != level) return i;
  }
  return to;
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
  const auto columnOf = [&](double time) { return ColumnOf(series, time); };
  std::size_t r = 0;
  while (r < rows) {
    const double time = times[r];
    if (!InWindow(series, time) || std::isnan(values[r])) {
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
      if (!InWindow(series, t) || std::isnan(v) || columnOf(t) != index) break;
      column.last = {t, v};
      if (v < column.lowest.value) column.lowest = {t, v};
      if (v > column.highest.value) column.highest = {t, v};
    }
    series.columns[index] = column;
  }
}

bool IsRisingTiming(RowTiming timing) {
  return std::isfinite(timing.firstTime) && std::isfinite(timing.interval) && timing.interval > 0;
}

bool IsStrictlyMonotonic(std::span<const double> values) {
  bool rising = true, falling = true;
  for (std::size_t i = 1; i < values.size(); ++i) {
    rising = rising && values[i - 1] < values[i];
    falling = falling && values[i - 1] > values[i];
  }
  return (rising || falling) && !values.empty() && !std::isnan(values[0]);
}

void AddCodeRows(ReducedSeries& series, RowTiming timing, std::uint64_t firstRow, std::span<const std::uint16_t> codes,
                 std::span<const double> values) {
  const bool rising = values.size() < 2 || values[0] < values[1];
  const auto pointAt = [&](std::uint64_t row) {
    return SamplePoint{RowTime(timing.firstTime, timing.interval, static_cast<std::int64_t>(row)),
                       values[codes[row - firstRow]]};
  };
  ForEachRun(series, timing, firstRow, firstRow + codes.size(), [&](std::ptrdiff_t place, std::uint64_t a, std::uint64_t b) {
    if (place < 0 || place >= static_cast<std::ptrdiff_t>(series.columns.size())) {
      AddOutside(series, place, a, b, pointAt);
      return;
    }
    const CodeExtremes extremes = ExtremesOf(codes.data() + (a - firstRow), static_cast<std::size_t>(b - a));
    const SamplePoint lowCode = pointAt(a + extremes.lowAt), highCode = pointAt(a + extremes.highAt);
    AddRun(series.columns[static_cast<std::size_t>(place)],
           {pointAt(a), pointAt(b - 1), rising ? lowCode : highCode, rising ? highCode : lowCode});
  });
}

void AddBitRows(ReducedSeries& series, RowTiming timing, std::uint64_t firstRow, std::size_t rows,
                std::span<const std::uint8_t> bits) {
  const std::uint64_t shift = firstRow % 8;  // bit index = row - firstRow + shift
  const auto pointAt = [&](std::uint64_t row) {
    return SamplePoint{RowTime(timing.firstTime, timing.interval, static_cast<std::int64_t>(row)),
                       BitAt(bits.data(), row - firstRow + shift) ? 1.0 : 0.0};
  };
  ForEachRun(series, timing, firstRow, firstRow + rows, [&](std::ptrdiff_t place, std::uint64_t a, std::uint64_t b) {
    if (place < 0 || place >= static_cast<std::ptrdiff_t>(series.columns.size())) {
      AddOutside(series, place, a, b, pointAt);
      return;
    }
    const SamplePoint first = pointAt(a);
    const std::uint64_t other =
        FirstOther(bits.data(), a - firstRow + shift, b - firstRow + shift, first.value != 0) - shift + firstRow;
    const SamplePoint flip = other < b ? pointAt(other) : first;  // the first row of the other level
    const bool high = first.value != 0;
    AddRun(series.columns[static_cast<std::size_t>(place)], {first, pointAt(b - 1), high ? flip : first, high ? first : flip});
  });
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
