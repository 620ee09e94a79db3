#include "python/capture_read.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace capture_read {

namespace {

using capture::ChannelInfo;
using capture::GroupInfo;

// Rows per piece asked of the model: large enough that the per-piece work
// vanishes, small enough that the model's buffers stay in the caches.
constexpr std::size_t kRowsPerPiece = 65536;

bool SharesGroupTimeBase(const GroupInfo& group, const ChannelInfo& channel) {
  return !channel.ownTimeBase || (channel.rows == group.rows && channel.firstTime == group.firstTime &&
                                  channel.sampleInterval == group.sampleInterval);
}

// A channel's own time base as a group of its own, for RowsInTimeWindow.
GroupInfo OwnTimeBase(const GroupInfo& group, const ChannelInfo& channel) {
  GroupInfo own;
  own.kind = group.kind;
  own.rows = std::min(channel.rows, group.rows);
  own.firstTime = channel.firstTime;
  own.sampleInterval = channel.sampleInterval;
  return own;
}

TimeRun MakeRun(const GroupInfo& timeBase, const ReadRequest& request) {
  TimeRun run;
  run.rows = capture::RowsInTimeWindow(timeBase, request.from, request.to);
  run.rows.last = std::min(run.rows.last, timeBase.rows);
  run.rows.first = std::min(run.rows.first, run.rows.last);
  run.capacity = run.rows.last - run.rows.first;
  run.keepInWindow = !timeBase.uniformTimes && (request.from > -kOpenEnd || request.to < kOpenEnd);
  return run;
}

bool IsRequested(const ReadRequest& request, const ChannelInfo& channel, const std::string& key,
                 std::vector<bool>& matched) {
  if (request.channels.empty()) return true;
  bool found = false;
  for (std::size_t i = 0; i < request.channels.size(); ++i) {
    if (request.channels[i] == channel.name || request.channels[i] == key) found = matched[i] = true;
  }
  return found;
}

std::string UnknownChannelsMessage(const capture::CaptureInfo& info, const ReadRequest& request,
                                   const std::vector<bool>& matched) {
  std::string message = "no channel named";
  for (std::size_t i = 0; i < matched.size(); ++i) {
    if (!matched[i]) message += " '" + request.channels[i] + "'";
  }
  message += "; the channels are:";
  for (const GroupInfo& group : info.groups) {
    for (const std::string& key : ChannelKeys(group)) message += " " + key;
  }
  return message;
}

void CopyRows(const TimeRun& run, const capture::SamplePiece& piece, bool digital, std::size_t from, std::size_t to,
              std::uint64_t target) {
  const std::size_t rows = to - from;
  const std::span<const double> times = run.groupTimeBase ? piece.times : piece.columns.front().times;
  std::memcpy(run.times + target, times.data() + from, rows * sizeof(double));
  for (std::size_t c = 0; c < run.columns.size(); ++c) {
    const capture::ChannelColumn& column = piece.columns[c];
    if (digital) {
      std::memcpy(static_cast<std::uint8_t*>(run.columns[c]) + target, column.levels.data() + from, rows);
    } else {
      std::memcpy(static_cast<double*>(run.columns[c]) + target, column.values.data() + from, rows * sizeof(double));
    }
  }
}

// Copies a piece's rows (those in the window when the run keeps only them)
// after the rows already written; false when they would not fit.
bool CopyPiece(TimeRun& run, const capture::SamplePiece& piece, bool digital, const ReadRequest& request) {
  if (!run.keepInWindow) {
    if (piece.rows > run.capacity - run.filled) return false;
    CopyRows(run, piece, digital, 0, piece.rows, run.filled);
    run.filled += piece.rows;
    return true;
  }
  const std::span<const double> times = run.groupTimeBase ? piece.times : piece.columns.front().times;
  std::size_t row = 0;
  while (row < piece.rows) {
    // One stretch of consecutive rows inside the window at a time.
    while (row < piece.rows && !(times[row] >= request.from && times[row] <= request.to)) ++row;
    std::size_t end = row;
    while (end < piece.rows && times[end] >= request.from && times[end] <= request.to) ++end;
    if (end - row > run.capacity - run.filled) return false;
    CopyRows(run, piece, digital, row, end, run.filled);
    run.filled += end - row;
    row = end;
  }
  return true;
}

ResultCode FillRun(const char* path, const capture::CaptureInfo& info, const ReadRequest& request, std::size_t group,
                   TimeRun& run) {
  if (run.capacity == 0) return RC_OK;
  capture::SampleRequest sampleRequest;
  sampleRequest.group = group;
  sampleRequest.channels = run.channels.empty() ? std::vector<std::size_t>{run.streamed} : run.channels;
  sampleRequest.rows = run.rows;
  sampleRequest.rowsPerPiece = kRowsPerPiece;
  const bool digital = info.groups[group].kind == capture::GroupKind::Digital;
  bool overflow = false;
  const ResultCode code = capture::StreamSamples(path, info, sampleRequest, [&](const capture::SamplePiece& piece) {
    overflow = !CopyPiece(run, piece, digital, request);
    return !overflow;
  });
  // More rows than the facts announced: the file changed under the reader.
  return code == RC_OK && overflow ? RC_READ_FAILED : code;
}

}  // namespace

std::vector<std::string> ChannelKeys(const GroupInfo& group) {
  std::vector<std::string> keys;
  std::map<std::string, int> seen;
  for (const ChannelInfo& channel : group.channels) {
    std::string key = channel.name;
    if (group.kind == capture::GroupKind::LogTraces && !channel.measureType.empty()) key += " " + channel.measureType;
    if (const int count = ++seen[key]; count > 1) key += " (" + std::to_string(count) + ")";
    keys.push_back(key);
  }
  return keys;
}

ResultCode CountRows(const char* path, capture::CaptureInfo& info) {
  for (std::size_t group = 0; info.code == RC_OK && group < info.groups.size(); ++group) {
    if (const ResultCode code = capture::CountGroupRows(path, info, group); code != RC_OK) return code;
  }
  return info.code;
}

bool PlanRead(const capture::CaptureInfo& info, const ReadRequest& request, std::vector<GroupRead>& plan,
              std::string& message) {
  plan.clear();
  std::vector<bool> matched(request.channels.size(), false);
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    const GroupInfo& group = info.groups[g];
    GroupRead read;
    read.group = g;
    read.keys = ChannelKeys(group);
    read.runs.push_back(MakeRun(group, request));
    bool any = false;
    for (std::size_t c = 0; c < group.channels.size(); ++c) {
      const ChannelInfo& channel = group.channels[c];
      if (!IsRequested(request, channel, read.keys[c], matched)) continue;
      if (!any) read.runs.front().streamed = c;
      any = true;
      if (SharesGroupTimeBase(group, channel)) {
        read.runs.front().channels.push_back(c);
        continue;
      }
      TimeRun own = MakeRun(OwnTimeBase(group, channel), request);
      own.groupTimeBase = false;
      own.channels.push_back(c);
      read.runs.push_back(own);
    }
    if (any) plan.push_back(std::move(read));
  }
  if (std::find(matched.begin(), matched.end(), false) == matched.end()) return true;
  message = UnknownChannelsMessage(info, request, matched);
  return false;
}

ResultCode FillRuns(const char* path, const capture::CaptureInfo& info, const ReadRequest& request,
                    std::vector<GroupRead>& plan) {
  for (GroupRead& read : plan) {
    for (TimeRun& run : read.runs) {
      if (const ResultCode code = FillRun(path, info, request, read.group, run); code != RC_OK) return code;
    }
  }
  return RC_OK;
}

}  // namespace capture_read
