/*
 * Checks the model behind a plot: the reduction of samples to a few points per column, tick steps
 * and labels, figures built from capture files, their colours and value axes, and the zoomed time
 * window. Reduction tests compare the results with a plain sample-by-sample pass or with values
 * worked out by hand. Figure tests write demonstration captures into a scratch directory, build
 * figures from them and inspect panels, signals and return codes. Header placement is tested by
 * drawing onto a canvas that only records text, so no pixels are compared. The tests share helpers
 * but no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plot/draw_figure.h"
#include "plot/figure.h"
#include "plot/m4_reduction.h"
#include "plot/scale.h"
#include "plot/time_view.h"
#include "samples.h"
#include "test_support.h"

namespace {

using plot::ReducedSeries;
using plot::SamplePoint;

// Through AddSamples, in pieces of 1000, and checked against AddSample one by one.
ReducedSeries Reduce(const std::vector<double>& values, std::size_t columns) {
  // The window runs from the first index to the last, so no sample falls beside it. The values
  // must not be empty, because size() - 1 would wrap round to a huge number.
  ReducedSeries series = plot::MakeReducedSeries(0, static_cast<double>(values.size() - 1), columns);
  // Copied before anything is added, so both reductions start with the same window and columns and
  // can differ only in how the samples reach them.
  ReducedSeries single = series;
  std::vector<double> times(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    times[i] = static_cast<double>(i);
    plot::AddSample(single, times[i], values[i]);
  }
  // The last piece may be shorter: 3001 values make three pieces of 1000 and one of a single
  // sample. Piece borders fall inside columns at most widths, so a column has to carry its
  // extremes over from one call to the next.
  for (std::size_t i = 0; i < values.size(); i += 1000) {
    const std::size_t n = std::min<std::size_t>(1000, values.size() - i);
    plot::AddSamples(series, std::span(times).subspan(i, n), std::span(values).subspan(i, n));
  }
  // The four-iterator form of std::equal also fails when the lengths differ. Points are compared
  // exactly, and a NaN is unequal to itself, so a kept NaN would fail here too.
  const std::vector<SamplePoint> a = plot::ReducedLine(series), b = plot::ReducedLine(single);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SamplePoint& x, const SamplePoint& y) {
    return x.time == y.time && x.value == y.value;
  })) << columns << " columns";
  return series;
}

// Exact comparison works because kept points are input samples and not averages or interpolations.
// A point with a NaN in it matches nothing.
bool HasPoint(const std::vector<SamplePoint>& line, double time, double value) {
  return std::any_of(line.begin(), line.end(),
                     [&](const SamplePoint& p) { return p.time == time && p.value == value; });
}

TEST(M4Reduction, OneSampleSpikeSurvivesAtEveryWidth) {
  constexpr std::size_t kSamples = 5000;
  // The first two, a middle and the last two samples: a spike at either end of the window is also
  // its column's first or last sample, while the others depend on the extremes being kept.
  for (std::size_t spike : {std::size_t{0}, std::size_t{1}, std::size_t{2499}, std::size_t{4998}, kSamples - 1}) {
    std::vector<double> values(kSamples, 0.25);
    values[spike] = -3;
    // Every width up to 64, where a column holds many samples, then steps of 37 (64, 101, 138 and
    // so on to 1285), so that column borders fall at uneven places among the 5000 samples.
    for (std::size_t columns = 1; columns <= 1300; columns += (columns < 64 ? 1 : 37)) {
      const std::vector<SamplePoint> line = plot::ReducedLine(Reduce(values, columns));
      EXPECT_TRUE(HasPoint(line, static_cast<double>(spike), -3)) << "spike " << spike << ", " << columns << " columns";
      // A column gives at most its first, last, lowest and highest sample, and here nothing lies
      // beside the window to add a point.
      EXPECT_LE(line.size(), 4 * columns);
    }
  }
}

TEST(M4Reduction, KeepsFirstAndLastAndEachColumnsExtremes) {
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> values(100000);
  for (double& v : values) v = noise(random);
  // From one column for everything, through one column per sample interval (99999), to more
  // columns than samples (200000), where many columns stay empty.
  for (std::size_t columns : {1u, 3u, 640u, 1200u, 99999u, 200000u}) {
    const ReducedSeries series = Reduce(values, columns);
    const std::vector<SamplePoint> line = plot::ReducedLine(series);
    EXPECT_EQ(line.front().time, 0);
    EXPECT_EQ(line.front().value, values.front());
    EXPECT_EQ(line.back().time, static_cast<double>(values.size() - 1));
    EXPECT_EQ(line.back().value, values.back());
    EXPECT_TRUE(std::is_sorted(line.begin(), line.end(),
                               [](const SamplePoint& a, const SamplePoint& b) { return a.time < b.time; }));
    // Every column's lowest and highest sample, found the long way.
    std::vector<double> lowest(columns, INFINITY), highest(columns, -INFINITY);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Uses the reduction's own columnsPerSecond, so both sides round a time near a column border
      // in the same way.
      std::size_t c = static_cast<std::size_t>(static_cast<double>(i) * series.columnsPerSecond);
      // The last sample sits on the window's end, which works out one past the last column: with 3
      // columns, 99999 * 3 / 99999 is 3, and it belongs in column 2.
      c = std::min(c, columns - 1);
      lowest[c] = std::min(lowest[c], values[i]);
      highest[c] = std::max(highest[c], values[i]);
    }
    for (std::size_t c = 0; c < columns; ++c) {
      // Still infinite means that no sample fell into this column, so there is nothing to compare.
      if (std::isinf(lowest[c])) continue;
      EXPECT_EQ(series.columns[c].lowest.value, lowest[c]) << columns << " columns, column " << c;
      EXPECT_EQ(series.columns[c].highest.value, highest[c]) << columns << " columns, column " << c;
    }
  }
}

TEST(M4Reduction, FlatLineStaysFlat) {
  for (std::size_t columns : {1u, 7u, 1200u, 5000u}) {
    const std::vector<SamplePoint> line = plot::ReducedLine(Reduce(std::vector<double>(3001, 1.5), columns));
    ASSERT_GE(line.size(), 2u);
    for (const SamplePoint& p : line) EXPECT_EQ(p.value, 1.5);
    // On a flat line the extremes add nothing to the first and last sample, so two points a column
    // suffice. With 5000 columns the 3001 samples set the limit instead.
    EXPECT_LE(line.size(), 2 * std::min<std::size_t>(columns, 3001));
  }
}

TEST(M4Reduction, SamplesBesideTheWindowAndGapsAreKept) {
  // Ten columns of one second each, with samples from 0 to 30, so there are several on either side
  // of the window and only the nearest ones may be kept.
  ReducedSeries series = plot::MakeReducedSeries(10, 20, 10);
  std::vector<double> times, values;
  for (int t = 0; t <= 30; ++t) {
    times.push_back(t);
    values.push_back(t == 15 ? std::nan("") : double(t));
  }
  plot::AddSamples(series, times, values);
  const std::vector<SamplePoint> line = plot::ReducedLine(series);
  EXPECT_EQ(line.front().time, 9);   // the last one before the window
  EXPECT_EQ(line.back().time, 21);   // the first one after it
  EXPECT_FALSE(HasPoint(line, 15, 15));
  double low = 0, high = 0;
  ASSERT_TRUE(plot::ValueRange(series, low, high));
  // The value range covers the window alone: the neighbours at 9 and 21 are in the line but do not
  // widen it. The sample at 20, on the window's end, counts as inside.
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 20);
}

// Times out of order or NaN (a broken time base) land where one sample at a
// time would put them: in their own column, beside the window, or nowhere.
TEST(M4Reduction, TimesOutOfOrderOrNaNGoWhereOneSampleAtATimePutsThem) {
  const double nan = std::nan("");
  const std::vector<std::vector<double>> timeRuns = {
      {30, 25, 19.5, 19.4, 15, 12, 10, 9, 0},           // falling through the window
      {12, nan, 12.1, 25, 11, nan, -5, 19.9, 20.5},     // NaN times, jumps in and out
      {nan, nan, 15, 15, 14.95, 21, 10}};
  for (const std::vector<double>& times : timeRuns) {
    std::vector<double> values;
    // Values cycle through -1, 0 and 1, so the sample at index 2 has the highest value in use.
    for (std::size_t i = 0; i < times.size(); ++i) values.push_back(double(i % 3) - 1);
    ReducedSeries together = plot::MakeReducedSeries(10, 20, 10);
    plot::AddSamples(together, times, values);
    ReducedSeries single = plot::MakeReducedSeries(10, 20, 10);
    for (std::size_t i = 0; i < times.size(); ++i) plot::AddSample(single, times[i], values[i]);
    const std::vector<SamplePoint> line = plot::ReducedLine(together), expected = plot::ReducedLine(single);
    ASSERT_EQ(line.size(), expected.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
      EXPECT_EQ(line[i].time, expected[i].time);
      EXPECT_EQ(line[i].value, expected[i].value);
      EXPECT_FALSE(std::isnan(line[i].time));
    }
    // In the first run this is the sample at 19.5 with value 1. It shares its column with 19.4 at
    // -1, and as the column's highest sample it must be kept.
    EXPECT_TRUE(HasPoint(line, times[2], values[2]) || std::isnan(times[2]));
  }
}

// The expected step is mantissa times ten to the exponent, and first is the multiple of that step
// at which the ticks begin.
struct TickCase {
  double low, high;
  int maxTicks;
  int mantissa, exponent;
  std::int64_t first;
  int count;
};

TEST(Scale, TicksOnATableOfRanges) {
  // In the second row a step of 1e-6 would need 15 ticks where 8 are allowed, so the step is 2e-6:
  // from multiple -3, at -6e-6, seven ticks reach 6e-6. The sixth row needs exactly its three
  // allowed ticks, -3, -2 and -1.
  const TickCase cases[] = {
      {0, 10, 6, 2, 0, 0, 6},
      {-7e-6, 7e-6, 8, 2, -6, -3, 7},
      {0.13, 0.87, 5, 2, -1, 1, 4},
      {1, 1.0000003, 4, 1, -7, 10000000, 4},
      {0, 999, 11, 1, 2, 0, 10},
      {-3, -1, 3, 1, 0, -3, 3},
      {0, 0.001, 11, 1, -4, 0, 11},
      {-2.5e-3, 7.5e-3, 12, 1, -3, -2, 10},
      {3600, 86400, 8, 2, 4, 1, 4},
  };
  for (const TickCase& c : cases) {
    const plot::Ticks ticks = plot::TicksOf(c.low, c.high, c.maxTicks);
    EXPECT_EQ(ticks.step.mantissa, c.mantissa) << c.low << ".." << c.high;
    EXPECT_EQ(ticks.step.exponent, c.exponent) << c.low << ".." << c.high;
    EXPECT_EQ(ticks.firstMultiple, c.first) << c.low << ".." << c.high;
    EXPECT_EQ(ticks.count, c.count) << c.low << ".." << c.high;
    EXPECT_LE(ticks.count, c.maxTicks);
    // A tick's value may be off by a rounding error, so the limits give way by a tiny share of
    // their own size. A limit of 0 gives no room at all.
    EXPECT_GE(ticks.At(0), c.low - 1e-12 * std::abs(c.low));
    EXPECT_LE(ticks.At(ticks.count - 1), c.high + 1e-12 * std::abs(c.high));
  }
}

// A span of a few subnormal doubles (a capture's absurd time base, found by
// fuzzing the drawing) is drawn as a point: a step of 1, no tick beside it.
TEST(Scale, SpansTooSmallForAStep) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  for (const double high : {tiny, 1000 * tiny, std::numeric_limits<double>::min() / 2}) {
    const plot::Ticks ticks = plot::TicksOf(0, high, 8);
    EXPECT_EQ(ticks.step.Value(), 1.0) << high;
    EXPECT_GE(ticks.count, 0);
    EXPECT_LE(ticks.count, 1);
    // The range is subnormal here as well, yet the scale must still enclose both ends.
    const plot::DivisionScale scale = plot::DivisionScaleOf(-high, high, 8);
    EXPECT_LE(scale.Low(), -high);
    EXPECT_GE(scale.High(), high);
  }
}

struct DivisionCase {
  double minimum, maximum;
  double low, high;
};

TEST(Scale, DivisionsHoldTheSignal) {
  // The eight divisions have a 1, 2 or 5 step and a middle on a whole division. For 0 to 5, 5 / 8
  // = 0.625 goes up to 1 and the middle 2.5 moves to 3, giving -1 to 7. A single value such as 3.3
  // still gets a scale with some height.
  const DivisionCase cases[] = {
      {-1.27, 1.27, -2, 2},  {0, 5, -1, 7},          {3.3, 3.3, 1.5, 5.5}, {0, 0, -4, 4},
      {0, 1, -0.2, 1.4},     {-0.012, 0.004, -0.012, 0.004}, {0.95, 1.05, 0.92, 1.08},
  };
  for (const DivisionCase& c : cases) {
    const plot::DivisionScale scale = plot::DivisionScaleOf(c.minimum, c.maximum, 8);
    EXPECT_NEAR(scale.Low(), c.low, 1e-12) << c.minimum << ".." << c.maximum;
    EXPECT_NEAR(scale.High(), c.high, 1e-12) << c.minimum << ".." << c.maximum;
    // No tolerance here, unlike above: -0.012 to 0.004 fills its eight divisions of 0.002 exactly,
    // and rounding must not push either end off the scale.
    EXPECT_LE(scale.Low(), c.minimum);
    EXPECT_GE(scale.High(), c.maximum);
  }
}

TEST(Scale, UnitPrefixesAndExactLabels) {
  // The sign does not matter (-1500 takes k), a value just short of the next prefix keeps the
  // smaller one (999e-6), and 3e13 and 1e-15 show which prefixes serve for very large and very
  // small values. The two-byte string is the micro sign in UTF-8.
  const std::pair<double, std::string> prefixes[] = {
      {2.5e-9, "n"}, {1e-6, "\xC2\xB5"}, {999e-6, "\xC2\xB5"}, {1e-3, "m"}, {0.5, "m"},
      {1, ""},       {-1500, "k"},       {0, ""},              {3e13, "G"}, {1e-15, "p"},
  };
  for (const auto& [magnitude, symbol] : prefixes) EXPECT_EQ(plot::PrefixFor(magnitude).symbol, symbol) << magnitude;

  // Arguments are the multiple, the step and the power of ten the label is written in. Here 5 *
  // 0.2 is 1; further down, 25 * 1e-7 in units of 1e-6 is 2.5.
  EXPECT_EQ(plot::TickText(5, {2, -1}, 0), "1");
  EXPECT_EQ(plot::TickText(3, {1, -1}, 0), "0.3");
  EXPECT_EQ(plot::TickText(-15, {1, -3}, 0), "-0.015");
  EXPECT_EQ(plot::TickText(25, {1, -7}, -6), "2.5");
  EXPECT_EQ(plot::TickText(5, {5, 2}, 0), "2500");
  EXPECT_EQ(plot::TickText(0, {5, -9}, -9), "0");
  EXPECT_EQ(plot::TickText(7, {2, -6}, -6), "14");
  EXPECT_EQ(plot::TickText(10000001, {1, -7}, 0), "1.0000001");
  // QuantityText picks the prefix itself from the product: 5 * 0.1 V is 0.5 V, written as 500 mV.
  EXPECT_EQ(plot::QuantityText(5, {1, -1}, "V"), "500 mV");
  EXPECT_EQ(plot::QuantityText(5, {1, -4}, "V"), "500 \xC2\xB5V");
  EXPECT_EQ(plot::QuantityText(-2, {1, -6}, "s"), "-2 \xC2\xB5s");
  EXPECT_EQ(plot::QuantityText(3, {5, 2}, "Hz"), "1.5 kHz");
}

// The demonstration files of every family as figures: one panel per group,
// distinct trace colours, and every signal drawn.
TEST(Figure, EveryFamilyGivesItsPanels) {
  testing_support::ScratchDirectory scratch;
  for (const SampleFile& file : DemoSamples(3000)) {
    const std::string path = scratch.File(file.name);
    testing_support::WriteFileBytes(path, file.bytes);
    const capture::CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
    plot::Figure figure;
    ASSERT_EQ(plot::BuildFigure(path.c_str(), {}, figure), RC_OK) << file.name;
    ASSERT_EQ(figure.panels.size(), info.groups.size()) << file.name;
    // rfind with position 0 can only match at the start, so this tests that the title begins with
    // the file's name.
    EXPECT_EQ(figure.title.rfind(file.name + ": ", 0), 0u) << figure.title;
    EXPECT_LT(figure.from, figure.to);
    // Collected over the whole figure, so a colour may not come back in another panel either.
    // Lanes are left out because they share one colour.
    std::vector<plot::Colour> colours;
    for (std::size_t p = 0; p < figure.panels.size(); ++p) {
      const plot::Panel& panel = figure.panels[p];
      EXPECT_EQ(panel.name, info.groups[p].name);
      ASSERT_EQ(panel.signals.size(), info.groups[p].channels.size()) << file.name;
      for (const plot::Signal& signal : panel.signals) {
        EXPECT_GT(plot::ReducedLine(signal.series).size(), 2u) << file.name << " " << signal.name;
        if (panel.kind == plot::PanelKind::Traces) colours.push_back(signal.colour);
        else EXPECT_EQ(signal.colour, plot::kLaneColour);
      }
    }
    for (std::size_t i = 0; i < colours.size(); ++i) {
      for (std::size_t j = i + 1; j < colours.size(); ++j) EXPECT_FALSE(colours[i] == colours[j]) << file.name;
    }
  }
}

TEST(Figure, ChannelsAndTimeWindowNarrowTheFigure) {
  testing_support::ScratchDirectory scratch;
  const std::string path = scratch.File("legacy.bin");
  testing_support::WriteFileBytes(path, LegacyCaptureBytes(DemoLegacyCapture(4000)));
  plot::Figure whole;
  ASSERT_EQ(plot::BuildFigure(path.c_str(), {}, whole), RC_OK);
  plot::FigureRequest request;
  // A list with a single channel and a range: one analogue trace and two digital lines, hence two
  // panels below.
  request.channels = "CH3,D0-D1";
  const double middle = (whole.from + whole.to) / 2;
  request.from = middle;
  request.to = whole.to;
  plot::Figure part;
  ASSERT_EQ(plot::BuildFigure(path.c_str(), request, part), RC_OK);
  ASSERT_EQ(part.panels.size(), 2u);
  EXPECT_EQ(part.panels[0].signals.size(), 1u);
  EXPECT_EQ(part.panels[0].signals[0].name, "CH3");
  EXPECT_EQ(part.panels[1].signals.size(), 2u);
  EXPECT_EQ(part.from, middle);
  for (const plot::Panel& panel : part.panels) {
    for (const plot::Signal& signal : panel.signals) {
      const std::vector<SamplePoint> line = plot::ReducedLine(signal.series);
      ASSERT_FALSE(line.empty());
      // At most one sample on either side of the window.
      EXPECT_LT(std::count_if(line.begin(), line.end(), [&](const SamplePoint& p) { return p.time < middle; }), 2);
    }
  }
}

TEST(Figure, FilesThatCannotBeReadGiveTheirCode) {
  testing_support::ScratchDirectory scratch;
  plot::Figure figure;
  const std::string path = scratch.File("legacy.bin");
  testing_support::WriteFileBytes(path, LegacyCaptureBytes(DemoLegacyCapture(100)));
  plot::FigureRequest request;
  request.channels = "CH2";
  std::string message;
  EXPECT_EQ(plot::BuildFigure(path.c_str(), request, figure, &message), RC_BAD_WAVEFORM_PARAMETER);
  // The message has to name the channel asked for, since the code alone does not say which one was
  // refused.
  EXPECT_NE(message.find("CH2"), std::string::npos) << message;
  EXPECT_EQ(plot::BuildFigure(scratch.File("missing.bin").c_str(), {}, figure), RC_OPEN_FAILED);
  testing_support::WriteFileText(scratch.File("junk.bin"), "not a capture at all");
  EXPECT_NE(plot::BuildFigure(scratch.File("junk.bin").c_str(), {}, figure), RC_OK);
}

}  // namespace

namespace {

// WCAG 2's contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their
// relative luminances, the lighter one's on top.
double ContrastRatio(plot::Colour a, plot::Colour b) {
  // Each 0 to 255 component is made linear before weighting, with a straight piece for the darkest
  // values and a power curve above it.
  const auto luminance = [](plot::Colour c) {
    const auto linear = [](std::uint8_t value) {
      const double v = value / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Palette, EveryTraceColourStandsOutFromTheBackground) {
  // The formula is tried on known pairs before it judges the palette: black on white is 1.05 /
  // 0.05 = 21, and the yellow comes to about 1.3.
  EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_LT(ContrastRatio({240, 228, 66}, {255, 255, 255}), 3.0) << "Okabe and Ito's yellow on white";
  std::vector<plot::Colour> seen;
  for (const plot::Colour& colour : plot::kTracePalette) {
    EXPECT_GE(ContrastRatio(colour, plot::kBackground), 3.0)
        << int(colour.red) << "," << int(colour.green) << "," << int(colour.blue);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), colour), 0) << "each colour once";
    seen.push_back(colour);
  }
  EXPECT_GE(ContrastRatio(plot::kLaneColour, plot::kBackground), 3.0);
}

// Names T0, T1 and so on tell the traces apart after a split. The panel keeps its default kind,
// which the axis tests below rely on.
plot::Panel TracesOfUnits(const std::vector<std::string>& units) {
  plot::Panel panel;
  for (std::size_t k = 0; k < units.size(); ++k) panel.signals.push_back({"T" + std::to_string(k), units[k], {}, {}});
  return panel;
}

// Traces of one unit share its axis, in the order the units first appear; a
// panel of more units than it has axes for becomes panels of four units.
TEST(Axes, OnePerUnitAndAtMostFourAPanel) {
  struct Case {
    std::vector<std::string> units;
    std::vector<std::vector<std::vector<std::size_t>>> axesOfPanels;  // per panel, per axis, its signals
  };
  // Signal indices count within the panel after the split. In the last row V, Hz, s and % fill the
  // first panel, so the later V and Hz become its signals 4 and 5, while dB and A move to a second
  // panel as 0 and 1. An empty unit has an axis of its own.
  const Case cases[] = {
      {{"V", "V", "V", "V", "A", "A", "A", "A"}, {{{0, 1, 2, 3}, {4, 5, 6, 7}}}},
      {{"V", "A", "V", "A", "", "V"}, {{{0, 2, 5}, {1, 3}, {4}}}},
      {{"V", "Hz", "s", "%"}, {{{0}, {1}, {2}, {3}}}},
      {{"V", "Hz", "s", "%", "dB", "V", "A", "Hz"}, {{{0, 4}, {1, 5}, {2}, {3}}, {{0}, {1}}}},
  };
  for (const Case& c : cases) {
    const std::vector<plot::Panel> panels = plot::SplitByAxes(TracesOfUnits(c.units));
    ASSERT_EQ(panels.size(), c.axesOfPanels.size()) << c.units.size() << " traces";
    std::vector<std::string> names;
    for (std::size_t p = 0; p < panels.size(); ++p) {
      const std::vector<plot::AxisGroup> axes = plot::AxisGroupsOf(panels[p]);
      ASSERT_EQ(axes.size(), c.axesOfPanels[p].size());
      for (std::size_t a = 0; a < axes.size(); ++a) {
        EXPECT_EQ(axes[a].signals, c.axesOfPanels[p][a]) << "panel " << p << " axis " << a;
        for (std::size_t k : axes[a].signals) EXPECT_EQ(panels[p].signals[k].unit, axes[a].unit);
      }
      for (const plot::Signal& signal : panels[p].signals) names.push_back(signal.name);
    }
    EXPECT_EQ(names.size(), c.units.size()) << "every trace drawn once";
  }
  // Digital lanes have no value axis, even though their units are alike.
  plot::Panel lanes = TracesOfUnits({"", ""});
  lanes.kind = plot::PanelKind::Lanes;
  EXPECT_TRUE(plot::AxisGroupsOf(lanes).empty());
}

// Keeps the texts drawn; text is 6 pixels a character.
class TextRecorder : public plot::Canvas {
 public:
  struct Drawn {
    plot::Point at;
    std::string text;
    plot::Colour colour;
    plot::Align align;
  };
  std::vector<Drawn> texts;
  // Shapes and clipping are dropped, since the tests look only at texts, their places and their
  // colours.
  void Line(plot::Point, plot::Point, plot::Colour, double) override {}
  void Polyline(std::span<const plot::Point>, plot::Colour, double) override {}
  void FillRectangle(const plot::Rect&, plot::Colour) override {}
  void StrokeRectangle(const plot::Rect&, plot::Colour, double) override {}
  void Text(plot::Point at, const std::string& text, double, plot::Colour colour, plot::Align align) override {
    texts.push_back({at, text, colour, align});
  }
  // A fixed width keeps the layout independent of installed fonts. It counts bytes, so a two-byte
  // micro sign measures 12.
  double TextWidth(const std::string& text, double) override { return 6.0 * static_cast<double>(text.size()); }
  void Clip(const plot::Rect&) override {}
  void ResetClip() override {}
};

// A measurement log of eight traces in two units is drawn with two value
// axes, one on each side, each header naming its traces' sources; with four
// units, two on each side. An axis of one trace takes its colour.
TEST(Axes, AMeasurementLogGetsOneAxisPerUnit) {
  struct Case {
    std::vector<std::string> units;  // of the demonstration log's eight traces
    std::vector<std::string> leftHeaders, rightHeaders;  // nearest the plot first
  };
  // In the first row four traces in V come from two sources, so a header names a source once
  // however many of its traces share the axis. The second row sets no units and keeps those of the
  // log.
  const Case cases[] = {
      {{"V", "A", "V", "A", "V", "A", "V", "A"}, {"CH1, CH2 (V)"}, {"CH2, CH3, CH4 (A)"}},
      {{}, {"CH1, CH3 (V)", "CH1, CH4, CH2 (s)"}, {"CH2 (Hz)", "CH3 (%)"}},
  };
  testing_support::ScratchDirectory scratch;
  for (const Case& c : cases) {
    MeasureLog log = DemoMeasureLog(8, 200);
    for (std::size_t k = 0; k < c.units.size(); ++k) log.traces[k].unit = c.units[k];
    const std::string path = scratch.File("run.mlg");
    testing_support::WriteFileBytes(path, MeasureLogBytes(log));
    plot::Figure figure;
    ASSERT_EQ(plot::BuildFigure(path.c_str(), {}, figure), RC_OK);
    ASSERT_EQ(figure.panels.size(), 1u);
    TextRecorder canvas;
    // Must get the same figure, canvas and width as DrawFigure below, or the plot's edges would
    // not be those of the drawing.
    const plot::TimeAxisPlace place = plot::TimeAxisPlaceOf(figure, canvas, 1200);
    plot::DrawFigure(figure, canvas, 1200, 800);
    std::vector<TextRecorder::Drawn> left, right;
    for (const TextRecorder::Drawn& drawn : canvas.texts) {
      // Axis headers are picked out by the closing bracket of their unit; the time axis's caption
      // ends in one too and is skipped.
      if (!drawn.text.ends_with(")") || drawn.text.starts_with("Time")) continue;
      (drawn.at.x < place.left ? left : right).push_back(drawn);
    }
    std::vector<std::string> leftTexts, rightTexts;
    for (const auto& drawn : left) {
      leftTexts.push_back(drawn.text);
      EXPECT_EQ(drawn.align, plot::Align::Right);
    }
    for (const auto& drawn : right) {
      rightTexts.push_back(drawn.text);
      EXPECT_EQ(drawn.align, plot::Align::Left);
      EXPECT_GT(drawn.at.x, place.right);
    }
    // Texts are compared in the order they were drawn, so the axis nearest the plot must also be
    // drawn first.
    EXPECT_EQ(leftTexts, c.leftHeaders);
    EXPECT_EQ(rightTexts, c.rightHeaders);
  }
  // The duty cycle alone on its axis: its header in its trace's colour.
  MeasureLog log = DemoMeasureLog(8, 200);
  const std::string path = scratch.File("run.mlg");
  testing_support::WriteFileBytes(path, MeasureLogBytes(log));
  plot::Figure figure;
  ASSERT_EQ(plot::BuildFigure(path.c_str(), {}, figure), RC_OK);
  TextRecorder canvas;
  plot::DrawFigure(figure, canvas, 1200, 800);
  const auto colourOf = [&](const std::string& text) {
    const auto drawn = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                    [&](const TextRecorder::Drawn& d) { return d.text == text; });
    // White stands for a header that was not drawn, which makes the ink comparison below fail
    // instead of reading past the end of the list.
    return drawn == canvas.texts.end() ? plot::Colour{255, 255, 255} : drawn->colour;
  };
  EXPECT_EQ(colourOf("CH3 (%)"), figure.panels[0].signals[7].colour);
  // The extra brackets around the colour are needed: the macro would otherwise split its arguments
  // at the commas inside the braces.
  EXPECT_EQ(colourOf("CH1, CH3 (V)"), (plot::Colour{40, 40, 40})) << "shared: in ink";
}

// The steps build on one another: each call starts from the window the one before it left.
TEST(TimeView, ZoomsAroundATimeAndStaysInsideTheCapture) {
  plot::TimeView view;
  view.ZoomAround(5, 0.5);  // nothing read yet: nothing to zoom
  EXPECT_FALSE(view.known);
  view.Start(0, 10);
  view.ZoomAround(2, 0.5);  // 2 s stays where it was, at a fifth of the window
  EXPECT_DOUBLE_EQ(view.from, 1);
  EXPECT_DOUBLE_EQ(view.to, 6);
  // Moving 1 to 6 back by 3 would give -2 to 3; the window is shifted to 0 to 5, keeping its width
  // of 5 s instead of being cut off.
  view.PanBy(-3);  // not before the capture's start
  EXPECT_DOUBLE_EQ(view.from, 0);
  EXPECT_DOUBLE_EQ(view.to, 5);
  view.PanBy(100);  // nor past its end
  EXPECT_DOUBLE_EQ(view.from, 5);
  EXPECT_DOUBLE_EQ(view.to, 10);
  view.ZoomAround(7, 10);  // never wider than the capture
  EXPECT_DOUBLE_EQ(view.from, 0);
  EXPECT_DOUBLE_EQ(view.to, 10);
  // 1000 pixels for 10 s make 0.01 s a pixel, so x = 600 is 500 pixels into the plot, at 5 s. At x
  // = 0 the sum would give -1 s, which is held at the window's start.
  const plot::TimeAxisPlace place{100, 1100};
  EXPECT_DOUBLE_EQ(view.TimeAt(place, 600), 5);
  EXPECT_DOUBLE_EQ(view.TimeAt(place, 0), 0);  // left of the plot: its first time
  EXPECT_DOUBLE_EQ(view.SecondsPerPixel(place), 0.01);
}

}  // namespace
