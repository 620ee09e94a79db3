/*
 * Reads each file's headers into a CaptureInfo, cuts that down to the chosen channels and time
 * window, and prints what is left as text or JSON. The narrowing works in place and its order
 * matters: channels first, then the window, then the row counts of groups with their own time
 * bases, and the warnings last, since they are judged by the final groups and rows.
 */
#include "cli/info_command.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "capture/capture_json.h"
#include "capture/capture_text.h"
#include "capture/channel_selection.h"
#include "cli/terminal.h"
#include "waveform/time_base.h"

namespace {

// Stands in for an end of the window that was not given, so that side cuts nothing off.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Keeps the rows of a uniform time base that lie within [from, to].
void NarrowTimeBase(std::uint64_t& rows, double& firstTime, double interval, double from, double to) {
  capture::GroupInfo base;
  base.rows = rows;
  base.firstTime = firstTime;
  base.sampleInterval = interval;
  const capture::RowRange range = capture::RowsInTimeWindow(base, from, to);
  // The range is half open: first 2 and last 6 leave 4 rows, and firstTime moves to the time of
  // old row 2. With no rows left, firstTime stays as it was.
  rows = range.last - range.first;
  if (rows > 0) firstTime = RowTime(firstTime, interval, static_cast<std::int64_t>(range.first));
}

void NarrowToWindow(capture::GroupInfo& group, double from, double to) {
  // A sample log's rows follow its frames: their count is not in the headers.
  if (!group.uniformTimes || !group.rowsKnown) return;
  NarrowTimeBase(group.rows, group.firstTime, group.sampleInterval, from, to);
  for (capture::ChannelInfo& channel : group.channels) {
    if (channel.ownTimeBase) NarrowTimeBase(channel.rows, channel.firstTime, channel.sampleInterval, from, to);
  }
}

// A group whose channels have time bases of their own (F1 to F4) runs as
// long as the longest of those kept, timed as the first.
void FollowOwnTimeBases(capture::GroupInfo& group) {
  // The first kept channel decides for the whole group. Kept channels of 500 and 800 rows give the
  // group 800, even if a dropped one was longer.
  if (group.channels.empty() || !group.channels.front().ownTimeBase) return;
  group.rows = 0;
  for (const capture::ChannelInfo& channel : group.channels) group.rows = std::max(group.rows, channel.rows);
  group.firstTime = group.channels.front().firstTime;
  group.sampleInterval = group.channels.front().sampleInterval;
}

// A warning that names no group is kept. One for a dropped group goes, and so does TooManyRows
// once the narrowed rows fit a spreadsheet.
bool Kept(const capture::CaptureInfo& info, const capture::Warning& warning) {
  if (warning.group.empty()) return true;
  const auto group = std::find_if(info.groups.begin(), info.groups.end(),
                                  [&](const capture::GroupInfo& g) { return g.name == warning.group; });
  if (group == info.groups.end()) return false;
  return warning.kind != capture::WarningKind::TooManyRows || group->rows > capture::kSpreadsheetRows;
}

}  // namespace

bool NarrowToSelection(capture::CaptureInfo& info, const options::ExportSettings& settings, std::string& message) {
  // An unreadable file is no selection error: its own code stays in `info` for the caller to
  // report.
  if (info.code != RC_OK || info.groups.empty()) return true;
  if (!settings.channels.empty()) {
    std::vector<std::vector<std::size_t>> selected;
    if (!capture::SelectChannels(info, settings.channels, selected, message)) {
      info.code = RC_BAD_WAVEFORM_PARAMETER;
      return false;
    }
    // Kept groups go to a new vector so that `g` still matches `selected` while others are
    // dropped.
    std::vector<capture::GroupInfo> groups;
    for (std::size_t g = 0; g < info.groups.size(); ++g) {
      capture::GroupInfo& group = info.groups[g];
      if (selected[g].empty()) {
        std::erase(info.outputs, group.output);
        continue;
      }
      std::vector<capture::ChannelInfo> channels;
      // Channels are moved out, so this relies on no index standing twice in selected[g].
      for (const std::size_t c : selected[g]) channels.push_back(std::move(group.channels[c]));
      group.channels = std::move(channels);
      groups.push_back(std::move(group));
    }
    info.groups = std::move(groups);
  }
  if (settings.from || settings.to) {
    for (capture::GroupInfo& group : info.groups) {
      NarrowToWindow(group, settings.from.value_or(-kInfinity), settings.to.value_or(kInfinity));
    }
  }
  if (!settings.channels.empty() || settings.from || settings.to) {
    for (capture::GroupInfo& group : info.groups) FollowOwnTimeBases(group);
  }
  std::erase_if(info.warnings, [&](const capture::Warning& warning) { return !Kept(info, warning); });
  return true;
}

int PrintCaptureInfo(const std::vector<std::string>& files, const std::vector<std::string>& paths, bool json,
                     const options::ExportSettings& settings) {
  int exitStatus = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    capture::CaptureInfo info = capture::ReadCaptureInfo(paths[i].c_str());
    if (std::string message; !NarrowToSelection(info, settings, message)) {
      // Flushing first keeps the message after the earlier files' output when both streams share a
      // terminal.
      std::fflush(stdout);
      PrintLine(stderr, files[i] + ": " + message);
    }
    if (json) {
      const std::string line = capture::CaptureInfoJsonLine(info, files[i]) + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
    } else {
      for (const std::string& line : capture::CaptureInfoSummary(info, files[i])) PrintLine(stdout, line);
    }
    // The first failure wins: codes 0, 5, 3 return 5. Later files are still printed.
    if (info.code != RC_OK && exitStatus == 0) exitStatus = info.code;
  }
  std::fflush(stdout);
  return exitStatus;
}
