// The time span of a capture's channels and what a time window selects of it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "capture/capture.h"
#include "capture/capture_source.h"
#include "text/number_text.h"
#include "waveform/time_base.h"

namespace capture {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The channels of group `g` that take part: those of `selected`, or all.
std::vector<std::size_t> ChannelsOf(const CaptureInfo& info, const ChannelSelection& selected, std::size_t g) {
  if (!selected.empty()) return g < selected.size() ? selected[g] : std::vector<std::size_t>{};
  std::vector<std::size_t> all(info.groups[g].channels.size());
  for (std::size_t c = 0; c < all.size(); ++c) all[c] = c;
  return all;
}

// A channel's rows as a uniformly timed group: its own time base or its group's.
GroupInfo TimingOf(const GroupInfo& group, const ChannelInfo& channel) {
  GroupInfo timing;
  timing.rows = channel.ownTimeBase ? channel.rows : group.rows;
  timing.firstTime = channel.ownTimeBase ? channel.firstTime : group.firstTime;
  timing.sampleInterval = channel.ownTimeBase ? channel.sampleInterval : group.sampleInterval;
  return timing;
}

// Calls `take` with the times of the rows of group `g` (a sample log's, read
// from its frames) until it returns false.
template <typename Take>
void StreamTimes(const CaptureReader& reader, const CaptureInfo& info, std::size_t g, std::size_t channel, Take take) {
  SampleRequest request;
  request.group = g;
  request.channels = {channel};
  request.parts = SampleParts::Times;
  StreamSamples(reader, info, request, [&](const SamplePiece& piece) {
    for (const double time : piece.times) {
      if (!take(time)) return false;
    }
    return true;
  });
}

// Whether [from, to] holds a row of the selected channels, as the exports
// take rows: RowsInTimeWindow, or a sample log's times in the TimeWindow.
bool WindowHoldsRows(const CaptureReader& reader, const CaptureInfo& info, const ChannelSelection& selected,
                     double from, double to) {
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    const GroupInfo& group = info.groups[g];
    const std::vector<std::size_t> channels = ChannelsOf(info, selected, g);
    if (channels.empty()) continue;
    if (!group.uniformTimes) {
      const TimeWindow window(from, to, group.sampleInterval);
      bool held = false;
      StreamTimes(reader, info, g, channels.front(), [&](double time) { return !(held = window.Holds(time)); });
      if (held) return true;
      continue;
    }
    for (const std::size_t c : channels) {
      const RowRange rows = RowsInTimeWindow(TimingOf(group, group.channels[c]), from, to);
      if (rows.first < rows.last) return true;
    }
  }
  return false;
}

// A time for a message: the shortest digits within a part in 10^12 of it.
std::string SecondsText(double time) { return numtext::ShortestWithinText(time, std::fabs(time) * 1e-12) + " s"; }

}  // namespace

bool TimeSpan(const CaptureReader& reader, const CaptureInfo& info, const ChannelSelection& selected, double& from,
              double& to) {
  bool any = false;
  const auto take = [&](double a, double b) {
    from = any ? std::min({from, a, b}) : std::min(a, b);
    to = any ? std::max({to, a, b}) : std::max(a, b);
    any = true;
  };
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    const GroupInfo& group = info.groups[g];
    const std::vector<std::size_t> channels = ChannelsOf(info, selected, g);
    if (channels.empty()) continue;
    if (!group.uniformTimes) {
      StreamTimes(reader, info, g, channels.front(), [&](double time) {
        take(time, time);
        return true;
      });
      continue;
    }
    for (const std::size_t c : channels) {
      const GroupInfo timing = TimingOf(group, group.channels[c]);
      if (timing.rows == 0) continue;
      take(timing.firstTime, RowTime(timing.firstTime, timing.sampleInterval, static_cast<std::int64_t>(timing.rows - 1)));
    }
  }
  return any;
}

bool TimeSpan(const char* path, const CaptureInfo& info, const ChannelSelection& selected, double& from, double& to) {
  try {
    return TimeSpan(*OpenCaptureReader(path), info, selected, from, to);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string EmptyWindowMessage(std::optional<double> from, std::optional<double> to, double spanFrom, double spanTo) {
  std::string window;
  if (from && to) window = SecondsText(*from) + ".." + SecondsText(*to);
  else if (from) window = "from " + SecondsText(*from) + " on";
  else window = "up to " + SecondsText(to.value_or(kInfinity));
  return "the window " + window + " selects no sample; the file spans " + SecondsText(spanFrom) + ".." +
         SecondsText(spanTo);
}

ResultCode CheckTimeWindow(const CaptureReader& reader, const CaptureInfo& info, const ChannelSelection& selected,
                           std::optional<double> from, std::optional<double> to, std::string& message) {
  if (!from && !to) return RC_OK;
  if (WindowHoldsRows(reader, info, selected, from.value_or(-kInfinity), to.value_or(kInfinity))) return RC_OK;
  double spanFrom = 0, spanTo = 0;
  if (!TimeSpan(reader, info, selected, spanFrom, spanTo)) return RC_OK;  // no sample to select
  message = EmptyWindowMessage(from, to, spanFrom, spanTo);
  return RC_BAD_WAVEFORM_PARAMETER;
}

}  // namespace capture
