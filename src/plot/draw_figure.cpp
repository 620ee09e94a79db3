#include "plot/draw_figure.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "plot/scale.h"
#include "text/safe_text.h"
#include "text/number_text.h"

namespace plot {

namespace {

constexpr Colour kInk{40, 40, 40};
constexpr Colour kFrame{150, 150, 150};
constexpr Colour kGrid{225, 225, 225};
constexpr double kMargin = 12;
constexpr double kTitleSize = 16;
constexpr double kLabelSize = 11;
constexpr double kTop = 64;        // the first panel's top, under the title and the legend
constexpr double kBottom = 44;     // the time axis' labels and title
constexpr double kPanelGap = 22;   // room for the scale headers above a panel
constexpr double kLaneHeight = 20;
constexpr int kDivisions = 8;
constexpr double kTraceWidth = 1.5;

constexpr double kMostHeaderWidth = 140;  // an axis' header lists its traces within this, then "+N"

// One value axis: the traces of one unit on one scale, and its column of labels.
struct ValueAxis {
  std::vector<std::size_t> signals;
  DivisionScale scale;
  UnitPrefix prefix;
  std::string header;  // "CH1, CH2 (mV)"
  Colour colour;       // its trace's colour; ink when it serves several
  double width = 0;    // of its label column
};

// The source alone ("CH1" of "CH1 Vpp"): the legend and the colour tell the rest.
std::string SourceOf(const Signal& signal) { return signal.name.substr(0, signal.name.find(' ')); }

// "CH1, CH2, +3 (V)": the sources as far as they fit in `room`.
std::string HeaderOf(const std::vector<std::string>& sources, const std::string& unit, double room,
                     Canvas& canvas) {
  const std::string suffix = unit.empty() ? "" : " (" + unit + ")";
  std::string header;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string longer = header.empty() ? sources[i] : header + ", " + sources[i];
    const std::size_t after = sources.size() - i - 1;
    const std::string rest = after > 0 ? ", +" + numtext::IntText(static_cast<std::int64_t>(after)) : "";
    if (i > 0 && canvas.TextWidth(longer + rest + suffix, kLabelSize) > room) {
      header += ", +" + numtext::IntText(static_cast<std::int64_t>(sources.size() - i));
      break;
    }
    header = longer;
  }
  return header + suffix;
}

ValueAxis AxisOf(const Panel& panel, const AxisGroup& group, Canvas& canvas) {
  ValueAxis axis;
  axis.signals = group.signals;
  double lowest = 0, highest = 0;
  bool any = false;
  std::vector<std::string> sources;
  for (std::size_t k : group.signals) {
    double low = 0, high = 0;
    if (ValueRange(panel.signals[k].series, low, high)) {
      lowest = any ? std::min(lowest, low) : low;
      highest = any ? std::max(highest, high) : high;
      any = true;
    }
    const std::string source = SourceOf(panel.signals[k]);
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
  }
  axis.scale = DivisionScaleOf(lowest, highest, kDivisions);
  axis.prefix = PrefixFor(std::max(std::abs(axis.scale.Low()), std::abs(axis.scale.High())));
  axis.colour = group.signals.size() == 1 ? panel.signals[group.signals[0]].colour : kInk;
  for (int i = 0; i <= kDivisions; ++i) {
    const std::string label = TickText(axis.scale.lowMultiple + i, axis.scale.step, axis.prefix.power);
    axis.width = std::max(axis.width, canvas.TextWidth(label, kLabelSize));
  }
  axis.header = HeaderOf(sources, axis.prefix.symbol + group.unit, std::max(axis.width, kMostHeaderWidth), canvas);
  axis.width = std::max(axis.width, canvas.TextWidth(axis.header, kLabelSize)) + 8;
  return axis;
}

// Each panel's axes, by its AxisGroupsOf.
std::vector<std::vector<ValueAxis>> AxesOf(const Figure& figure, Canvas& canvas) {
  std::vector<std::vector<ValueAxis>> axes;
  for (const Panel& panel : figure.panels) {
    axes.emplace_back();
    for (const AxisGroup& group : AxisGroupsOf(panel)) axes.back().push_back(AxisOf(panel, group, canvas));
  }
  return axes;
}

// A panel's axes by turns on the left and on the right, the first ones
// nearest the plot: one unit on the left, a second on the right.
bool OnTheLeft(std::size_t axis) { return axis % 2 == 0; }

// The widest label columns of any panel on the left and on the right.
struct SideWidths {
  double left = 0;
  double right = 0;
};
SideWidths LabelWidths(const Figure& figure, const std::vector<std::vector<ValueAxis>>& axes, Canvas& canvas) {
  SideWidths widths;
  for (std::size_t p = 0; p < figure.panels.size(); ++p) {
    SideWidths panel;
    if (figure.panels[p].kind == PanelKind::Lanes) panel.left = canvas.TextWidth("D15", kLabelSize) + 8;
    for (std::size_t a = 0; a < axes[p].size(); ++a) (OnTheLeft(a) ? panel.left : panel.right) += axes[p][a].width;
    widths.left = std::max(widths.left, panel.left);
    widths.right = std::max(widths.right, panel.right);
  }
  return widths;
}

// The panels' heights: each lane its row, the traces panels share the rest.
std::vector<double> PanelHeights(const Figure& figure, double available) {
  std::size_t tracePanels = 0;
  double laneRows = 0;
  for (const Panel& panel : figure.panels) {
    if (panel.kind == PanelKind::Traces) ++tracePanels;
    else laneRows += static_cast<double>(panel.signals.size());
  }
  available -= kPanelGap * static_cast<double>(figure.panels.size());
  double laneHeight = kLaneHeight;
  if (tracePanels == 0) laneHeight = std::min(available / std::max(laneRows, 1.0), 3 * kLaneHeight);
  else laneHeight = std::min(kLaneHeight, available * 0.5 / std::max(laneRows, 1.0));
  const double traceHeight =
      tracePanels == 0 ? 0 : (available - laneHeight * laneRows) / static_cast<double>(tracePanels);
  std::vector<double> heights;
  for (const Panel& panel : figure.panels) {
    heights.push_back(panel.kind == PanelKind::Traces ? traceHeight
                                                      : laneHeight * static_cast<double>(panel.signals.size()));
  }
  return heights;
}

struct TimeMap {
  double from, to, left, right;
  double X(double t) const { return left + (t - from) / (to - from) * (right - left); }
};

// Where a signal's values lie in a panel: value `low` at `bottom`, `high`
// `height` pixels above it.
struct ValueMap {
  double bottom, height, low, high;
  double Y(double value) const { return bottom - (value - low) / (high - low) * height; }
};

void DrawPolyline(Canvas& canvas, std::span<const SamplePoint> line, const TimeMap& time, const ValueMap& values,
                  Colour colour) {
  std::vector<Point> points;
  points.reserve(line.size());
  for (const SamplePoint& sample : line) points.push_back({time.X(sample.time), values.Y(sample.value)});
  if (points.size() == 1) points.push_back({points[0].x + 1, points[0].y});
  canvas.Polyline(points, colour, kTraceWidth);
}

// Whether every column from the first used to the last used holds samples.
bool IsDense(const ReducedSeries& series, std::size_t& first, std::size_t& last) {
  const auto used = [](const ColumnExtent& column) { return column.used; };
  const auto begin = std::find_if(series.columns.begin(), series.columns.end(), used);
  if (begin == series.columns.end()) return false;
  const auto end = std::find_if(series.columns.rbegin(), series.columns.rend(), used).base();
  first = static_cast<std::size_t>(begin - series.columns.begin());
  last = static_cast<std::size_t>(end - series.columns.begin()) - 1;
  return std::all_of(begin, end, used);
}

// A dense signal as one bar per pixel column, from the lowest to the highest
// value of the columns of samples whose middle lies in it and the last value
// before them: the pixels a line through all its samples covers, at a
// fraction of the cost of stroking thousands of short segments. The bars lie
// on whole pixels, as an oscilloscope draws, so the picture does not depend
// on where a band of it starts. The line's ends outside the window are lines.
void DrawColumns(Canvas& canvas, const ReducedSeries& series, std::size_t first, std::size_t last,
                 const TimeMap& time, const ValueMap& values, Colour colour) {
  constexpr double kHalf = kTraceWidth / 2;
  const auto pixelOf = [&](std::size_t c) {
    return std::floor(time.X(series.from + (static_cast<double>(c) + 0.5) / series.columnsPerSecond));
  };
  std::vector<Rect> bars;
  double pixel = pixelOf(first);
  double previous = series.columns[first].first.value;
  double lowest = previous, highest = previous;
  const auto addBar = [&](double right) {
    const double top = std::round(values.Y(highest) - kHalf);
    const double bottom = std::max(std::round(values.Y(lowest) + kHalf), top + 1);
    bars.push_back({pixel, top, std::max(right - pixel, 1.0), bottom - top});
  };
  for (std::size_t c = first; c <= last; ++c) {
    const double at = pixelOf(c);
    if (at > pixel) {
      addBar(at);
      pixel = at;
      lowest = highest = previous;
    }
    const ColumnExtent& column = series.columns[c];
    lowest = std::min(lowest, column.lowest.value);
    highest = std::max(highest, column.highest.value);
    previous = column.last.value;
  }
  addBar(pixel + 1);
  canvas.FillRectangles(bars, colour);
  if (series.hasBefore) {
    const SamplePoint entry[] = {series.before, series.columns[first].first};
    DrawPolyline(canvas, entry, time, values, colour);
  }
  if (series.hasAfter) {
    const SamplePoint exit[] = {series.columns[last].last, series.after};
    DrawPolyline(canvas, exit, time, values, colour);
  }
}

void DrawLine(Canvas& canvas, const ReducedSeries& series, const TimeMap& time, double bottom, double height,
              double low, double high, Colour colour) {
  const ValueMap values{bottom, height, low, high};
  std::size_t first = 0, last = 0;
  if (IsDense(series, first, last)) return DrawColumns(canvas, series, first, last, time, values, colour);
  const std::vector<SamplePoint> line = ReducedLine(series);
  if (!line.empty()) DrawPolyline(canvas, line, time, values, colour);
}

void DrawTimeGrid(Canvas& canvas, const Ticks& ticks, const TimeMap& time, const Rect& area) {
  for (int i = 0; i < ticks.count; ++i) {
    const double x = std::round(time.X(ticks.At(i))) + 0.5;
    canvas.Line({x, area.y}, {x, area.y + area.height}, kGrid, 1);
  }
}

void DrawTracesPanel(Canvas& canvas, const Panel& panel, const std::vector<ValueAxis>& axes, const Rect& area,
                     const TimeMap& time, const Ticks& ticks) {
  DrawTimeGrid(canvas, ticks, time, area);
  for (int i = 1; i < kDivisions; ++i) {
    const double y = std::round(area.y + area.height * i / kDivisions) + 0.5;
    canvas.Line({area.x, y}, {area.x + area.width, y}, kGrid, 1);
  }
  double leftColumn = area.x - 4;                 // the right end of the next column on the left
  double rightColumn = area.x + area.width + 4;  // the left end of the next one on the right
  for (std::size_t a = 0; a < axes.size(); ++a) {
    const ValueAxis& axis = axes[a];
    const bool left = OnTheLeft(a);
    const double x = left ? leftColumn : rightColumn;
    const Align align = left ? Align::Right : Align::Left;
    canvas.Text({x, area.y - 6}, axis.header, kLabelSize, axis.colour, align);
    for (int i = 0; i <= kDivisions; ++i) {
      const std::string label = TickText(axis.scale.lowMultiple + i, axis.scale.step, axis.prefix.power);
      const double y = area.y + area.height - area.height * i / kDivisions;
      canvas.Text({x, y + 4}, label, kLabelSize, axis.colour, align);
    }
    if (left) leftColumn -= axis.width;
    else rightColumn += axis.width;
  }
  canvas.Clip(area);
  for (const ValueAxis& axis : axes) {
    for (std::size_t k : axis.signals) {
      DrawLine(canvas, panel.signals[k].series, time, area.y + area.height, area.height, axis.scale.Low(),
               axis.scale.High(), panel.signals[k].colour);
    }
  }
  canvas.ResetClip();
  canvas.StrokeRectangle(area, kFrame, 1);
}

void DrawLanesPanel(Canvas& canvas, const Panel& panel, const Rect& area, const TimeMap& time, const Ticks& ticks) {
  DrawTimeGrid(canvas, ticks, time, area);
  const double laneHeight = area.height / static_cast<double>(std::max<std::size_t>(panel.signals.size(), 1));
  for (std::size_t k = 0; k < panel.signals.size(); ++k) {
    const double top = area.y + laneHeight * static_cast<double>(k);
    if (k > 0) canvas.Line({area.x, std::round(top) + 0.5}, {area.x + area.width, std::round(top) + 0.5}, kGrid, 1);
    canvas.Text({area.x - 4, top + laneHeight / 2 + 4}, panel.signals[k].name, kLabelSize, kInk, Align::Right);
    canvas.Clip(area);
    // Level 1 at a fifth of the lane from its top, level 0 a fifth from its bottom.
    DrawLine(canvas, panel.signals[k].series, time, top + laneHeight * 0.8, laneHeight * 0.6, 0, 1,
             panel.signals[k].colour);
    canvas.ResetClip();
  }
  canvas.StrokeRectangle(area, kFrame, 1);
}

void DrawLegend(Canvas& canvas, const Figure& figure, double width) {
  double x = kMargin;
  const double y = kTop - 24;
  for (const Panel& panel : figure.panels) {
    if (panel.kind != PanelKind::Traces) continue;
    for (const Signal& signal : panel.signals) {
      const double textWidth = canvas.TextWidth(signal.name, kLabelSize);
      if (x + 24 + textWidth > width - kMargin) return;
      canvas.FillRectangle({x, y - 5, 18, 3}, signal.colour);
      canvas.Text({x + 22, y}, signal.name, kLabelSize, kInk, Align::Left);
      x += 22 + textWidth + 14;
    }
  }
}

void DrawTimeAxis(Canvas& canvas, const Ticks& ticks, const TimeMap& time, double bottom) {
  const UnitPrefix prefix = PrefixFor(std::max(std::abs(time.from), std::abs(time.to)));
  for (int i = 0; i < ticks.count; ++i) {
    const double x = time.X(ticks.At(i));
    canvas.Line({std::round(x) + 0.5, bottom}, {std::round(x) + 0.5, bottom + 4}, kFrame, 1);
    canvas.Text({x, bottom + 16}, TickText(ticks.firstMultiple + i, ticks.step, prefix.power), kLabelSize, kInk,
                Align::Centre);
  }
  canvas.Text({(time.left + time.right) / 2, bottom + 34}, std::string("Time (") + prefix.symbol + "s)", kLabelSize,
              kInk, Align::Centre);
}

}  // namespace

TimeAxisPlace TimeAxisPlaceOf(const Figure& figure, Canvas& canvas, double width) {
  const SideWidths labels = LabelWidths(figure, AxesOf(figure, canvas), canvas);
  const double left = kMargin + std::max(labels.left, 24.0);
  return {std::round(left) + 0.5, std::round(width - kMargin - std::max(labels.right, 10.0)) + 0.5};
}

void DrawFigure(const Figure& figure, Canvas& canvas, double width, double height) {
  canvas.FillRectangle({0, 0, width, height}, kBackground);
  canvas.Text({kMargin, 24}, figure.title, kTitleSize, kInk, Align::Left);
  if (figure.panels.empty()) {
    canvas.Text({width / 2, height / 2}, "No channel to show", kTitleSize, kInk, Align::Centre);
    return;
  }
  DrawLegend(canvas, figure, width);
  const std::vector<std::vector<ValueAxis>> axes = AxesOf(figure, canvas);
  const TimeAxisPlace place = TimeAxisPlaceOf(figure, canvas, width);
  const TimeMap time{figure.from, figure.to, place.left, place.right};
  const Ticks ticks = TicksOf(figure.from, figure.to, std::max(2, static_cast<int>((place.right - place.left) / 70)));
  const double plotBottom = height - kBottom;
  const std::vector<double> heights = PanelHeights(figure, plotBottom - kTop + kPanelGap);
  double top = kTop;
  for (std::size_t p = 0; p < figure.panels.size(); ++p) {
    const Rect area{place.left, std::round(top) + 0.5, place.right - place.left, std::floor(heights[p])};
    if (figure.panels[p].kind == PanelKind::Traces) {
      DrawTracesPanel(canvas, figure.panels[p], axes[p], area, time, ticks);
    } else {
      DrawLanesPanel(canvas, figure.panels[p], area, time, ticks);
    }
    top += heights[p] + kPanelGap;
  }
  DrawTimeAxis(canvas, ticks, time, top - kPanelGap + 0.5);
}

void MeasureFigureText(Canvas& canvas) {
  for (const double size : {kTitleSize, kLabelSize}) canvas.TextWidth("CH1 (mV) -0.123456789 Time (s)", size);
}

void DrawMessage(Canvas& canvas, double width, double height, const std::string& text) {
  canvas.FillRectangle({0, 0, width, height}, kBackground);
  canvas.Text({width / 2, height / 2}, safetext::ValidUtf8(text), kTitleSize, kInk, Align::Centre);
}

}  // namespace plot
