/*
 * Turns a capture into a toolkit-free figure: the metadata is read, the wanted channels picked,
 * the time window settled, and then each group with a wanted channel is streamed into its signals'
 * reduced series. Waveform groups with uniform times can be reduced straight from raw codes or
 * bits; the others go through times and values. Signal k of a panel has to match column k of a
 * streamed piece, so a panel is split by units only after its stream has ended.
 */
#include "plot/figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "capture/channel_selection.h"
#include "platform/platform.h"
#include "text/safe_text.h"
#include "waveform/time_base.h"

namespace plot {

namespace {

using capture::CaptureInfo;
using capture::ChannelInfo;
using capture::GroupInfo;
using capture::GroupKind;
using capture::RowRange;

constexpr std::size_t kRowsPerPiece = 65536;

std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// A channel's timing, as its own or as its group's.
struct Timing {
  std::uint64_t rows;
  double firstTime;
  double interval;
};
Timing TimingOf(const GroupInfo& group, const ChannelInfo& channel) {
  if (channel.ownTimeBase) return {channel.rows, channel.firstTime, channel.sampleInterval};
  return {group.rows, group.firstTime, group.sampleInterval};
}

// The rows of a group that the window needs: those inside it and one on each side.
RowRange RowsToRead(const GroupInfo& group, double from, double to) {
  if (!group.uniformTimes) return {};
  // The result is the union over the group's channels, since one request reads the same rows for
  // them all. Starting at kAllRows and 0 lets the first channel set both ends; a group with no
  // channels ends as {0, 0}.
  RowRange range{capture::kAllRows, 0};
  for (const ChannelInfo& channel : group.channels) {
    GroupInfo timed = group;
    const Timing timing = TimingOf(group, channel);
    timed.rows = timing.rows;
    timed.firstTime = timing.firstTime;
    timed.sampleInterval = timing.interval;
    RowRange rows = capture::RowsInTimeWindow(timed, from, to);
    if (rows.first >= rows.last) {
      // No row inside: the rows on either side still cross the window.
      rows = capture::RowsInTimeWindow(timed, -std::numeric_limits<double>::infinity(), from);
      // With 42 rows before the window both ends become 42, and the widening below then keeps rows
      // 41 and 42, whose connecting line crosses it.
      rows.first = rows.last;
    }
    range.first = std::min(range.first, rows.first > 0 ? rows.first - 1 : 0);
    range.last = std::max(range.last, std::min(rows.last + 1, timing.rows));
  }
  return range.first < range.last ? range : RowRange{0, 0};
}

// The value of every code of a waveform channel, as the capture model
// computes it; empty when the codes cannot stand for their values in the
// reduction (not strictly monotonic).
std::vector<double> CodeValuesOf(const ChannelInfo& channel) {
  // The code itself is the index, so the table needs an entry for each possible code, not just
  // those in use.
  std::vector<double> values(channel.centreCode <= 128 ? 256 : 65536);
  for (std::size_t code = 0; code < values.size(); ++code) {
    values[code] = CodeValue(static_cast<int>(code), channel.centreCode, channel.voltsPerDivision,
                             channel.codesPerDivision, channel.offset);
  }
  // AddCodeRows looks for the lowest and highest code, not value, which finds the right samples
  // only when the values rise or fall with every step of the code.
  if (!IsStrictlyMonotonic(values)) values.clear();
  return values;
}

// How a waveform group's channels are reduced from raw codes or bits: per
// wanted channel its timing and code values. Empty when any of them needs
// the general path (the group is then streamed with times and values).
struct RawReduction {
  std::vector<RowTiming> timings;
  std::vector<std::uint64_t> rows;
  std::vector<std::vector<double>> codeValues;
};
// The plan's vectors run parallel to `channels`, with an empty table for a digital line. When
// false comes back the plan may be half filled, so it is used only after true.
bool PlanRawReduction(const CaptureInfo& info, const GroupInfo& group, const std::vector<std::size_t>& channels,
                      RawReduction& plan) {
  if (info.family != FAMILY_WAVEFORM || !group.uniformTimes) return false;
  for (std::size_t c : channels) {
    const ChannelInfo& channel = group.channels[c];
    const Timing timing = TimingOf(group, channel);
    plan.timings.push_back({timing.firstTime, timing.interval});
    plan.rows.push_back(timing.rows);
    if (!IsRisingTiming(plan.timings.back())) return false;
    if (group.kind == GroupKind::Digital) {
      plan.codeValues.emplace_back();
      continue;
    }
    plan.codeValues.push_back(CodeValuesOf(channel));
    if (plan.codeValues.back().empty()) return false;
  }
  return true;
}

// Adds a raw piece's rows of column k, up to the channel's own rows.
void AddRawColumn(ReducedSeries& series, const RawReduction& plan, std::size_t k, const capture::SamplePiece& piece) {
  const capture::ChannelColumn& column = piece.columns[k];
  // A piece can run past this channel's last row. Of 65536 rows from row 65536, a channel of 70000
  // rows adds 4464 and one of 60000 adds none; the early return also keeps the unsigned difference
  // from wrapping.
  const std::uint64_t end = std::min<std::uint64_t>(piece.firstRow + piece.rows, plan.rows[k]);
  if (end <= piece.firstRow) return;
  const auto rows = static_cast<std::size_t>(end - piece.firstRow);
  if (!column.bits.empty()) AddBitRows(series, plan.timings[k], piece.firstRow, rows, column.bits);
  else AddCodeRows(series, plan.timings[k], piece.firstRow, column.codes.first(rows), plan.codeValues[k]);
}

std::string TitleOf(const char* path, const CaptureInfo& info) {
  std::string title(FileNameOf(path));
  title += ": ";
  title += capture::FamilyName(info.family);
  if (info.family == FAMILY_WAVEFORM) {
    title += ", ";
    title += capture::LayoutName(info.layout);
  }
  return safetext::ValidUtf8(title);
}

}  // namespace

Colour TraceColour(std::size_t index) { return kTracePalette[index % std::size(kTracePalette)]; }

std::vector<AxisGroup> AxisGroupsOf(const Panel& panel) {
  std::vector<AxisGroup> axes;
  if (panel.kind != PanelKind::Traces) return axes;
  for (std::size_t k = 0; k < panel.signals.size(); ++k) {
    const std::string& unit = panel.signals[k].unit;
    // Units V, A, V give V with signals 0 and 2, then A with signal 1.
    auto axis = std::find_if(axes.begin(), axes.end(), [&](const AxisGroup& a) { return a.unit == unit; });
    if (axis == axes.end()) axis = axes.insert(axes.end(), AxisGroup{unit, {}});
    axis->signals.push_back(k);
  }
  return axes;
}

std::vector<Panel> SplitByAxes(Panel panel) {
  const std::vector<AxisGroup> axes = AxisGroupsOf(panel);
  if (axes.size() <= kMostAxes) return {std::move(panel)};
  // Rounds up: five units at four axes a panel make (5 + 3) / 4 = 2 parts, and the unit with index
  // 4 goes to part 4 / 4 = 1.
  std::vector<Panel> parts((axes.size() + kMostAxes - 1) / kMostAxes, Panel{panel.kind, panel.name, {}});
  for (Signal& signal : panel.signals) {
    const auto axis = std::find_if(axes.begin(), axes.end(), [&](const AxisGroup& a) { return a.unit == signal.unit; });
    parts[static_cast<std::size_t>(axis - axes.begin()) / kMostAxes].signals.push_back(std::move(signal));
  }
  return parts;
}

ResultCode BuildFigure(const char* path, const FigureRequest& request, Figure& figure, std::string* message) {
  CaptureInfo info = capture::ReadCaptureInfo(path);
  if (info.code != RC_OK) return info.code;
  std::vector<std::vector<std::size_t>> wanted;
  std::string selectionMessage;
  if (!capture::SelectChannels(info, request.channels, wanted, selectionMessage)) {
    if (message != nullptr) *message = selectionMessage;
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  // Up to here a failure leaves the caller's figure untouched; from here on its old content is
  // gone.
  figure = Figure{};
  figure.title = TitleOf(path, info);
  // Only the groups with a wanted channel take part, in the span too.
  capture::ChannelSelection spanned(info.groups.size());
  std::vector<std::size_t> groupIndexes;
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    if (wanted[g].empty()) continue;
    groupIndexes.push_back(g);
    // All channels of a chosen group count, wanted or not, so the window does not depend on which
    // of them are picked.
    for (std::size_t c = 0; c < info.groups[g].channels.size(); ++c) spanned[g].push_back(c);
  }
  double from = 0, to = 0;
  // TimeSpan stands first so that it runs even when a limit was asked for: a request with one
  // limit takes the other from the span.
  const bool hasSpan = capture::TimeSpan(path, info, spanned, from, to) || request.from || request.to;
  if (!hasSpan) return RC_OK;
  if (request.from) from = *request.from;
  if (request.to) to = *request.to;
  // The reduction needs a window wider than zero. A single instant at 2 s gets half = 0.002 and
  // becomes 1.998 to 2.002; an instant at 0, or reversed limits, get half a second on each side of
  // `from`.
  if (!(to > from)) {
    const double half = to == from && from != 0 ? std::abs(from) * 1e-3 : 0.5;
    from -= half;
    to = from + 2 * half;
  }
  figure.from = from;
  figure.to = to;

  // Counts on across panels, so a later panel's traces go on through the palette instead of
  // starting it again; lanes do not advance it.
  std::size_t traceIndex = 0;
  for (std::size_t g : groupIndexes) {
    const GroupInfo& group = info.groups[g];
    Panel panel;
    panel.kind = group.kind == GroupKind::Digital ? PanelKind::Lanes : PanelKind::Traces;
    panel.name = group.name;
    capture::SampleRequest samples;
    samples.group = g;
    samples.channels = wanted[g];
    samples.rows = RowsToRead(group, from, to);
    samples.rowsPerPiece = kRowsPerPiece;
    for (std::size_t c : samples.channels) {
      const ChannelInfo& channel = group.channels[c];
      const Colour colour = panel.kind == PanelKind::Lanes ? kLaneColour : TraceColour(traceIndex++);
      // A log's traces may measure one source twice: their measurement tells them apart.
      std::string name = channel.name;
      if (!channel.measureType.empty()) name += " " + channel.measureType;
      panel.signals.push_back({safetext::ValidUtf8(name), safetext::ValidUtf8(channel.unit), colour,
                               MakeReducedSeries(from, to, request.columns)});
    }
    RawReduction raw;
    samples.rawWaveform = PlanRawReduction(info, group, samples.channels, raw);
    const ResultCode code = capture::StreamSamples(path, info, samples, [&](const capture::SamplePiece& piece) {
      for (std::size_t k = 0; k < piece.columns.size(); ++k) {
        const capture::ChannelColumn& column = piece.columns[k];
        ReducedSeries& series = panel.signals[k].series;
        if (samples.rawWaveform) AddRawColumn(series, raw, k, piece);
        else AddSamples(series, column.times.first(piece.rows), column.values.first(piece.rows));
      }
      // Returning false ends the reading. Relaxed order is enough, as the flag hands over no other
      // data.
      return request.stop == nullptr || !request.stop->load(std::memory_order_relaxed);
    });
    // Done before the code is checked, so that rows reduced before a failed read still reach the
    // figure.
    for (Panel& part : SplitByAxes(std::move(panel))) figure.panels.push_back(std::move(part));
    if (code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace plot
