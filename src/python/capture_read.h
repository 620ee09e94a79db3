// A capture read whole into arrays, for the Python module: which rows and
// channels of which groups, worked out from the capture model's facts, then
// streamed by the model into memory the caller provides. Nothing here knows
// Python: the module makes the arrays and hands their memory in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "job/result_code.h"

namespace capture_read {

inline constexpr double kOpenEnd = std::numeric_limits<double>::infinity();

// What the caller wants: channels by name (as --info shows them, or by their
// key below; empty: every channel) and the time window in seconds, inclusive.
struct ReadRequest {
  std::vector<std::string> channels;
  double from = -kOpenEnd;
  double to = kOpenEnd;
};

// The rows of one time base of a group (the group's own, or a channel's own
// time base), the channels read with it and the arrays they go to.
struct TimeRun {
  bool groupTimeBase = true;           // false: the channel's own time base (math channels of the version layouts)
  capture::RowRange rows;              // the rows to stream
  std::vector<std::size_t> channels;   // indexes into the group's channels, in file order; may be empty
  std::size_t streamed = 0;            // the channel asked of the model when `channels` is empty (for the times alone)
  bool keepInWindow = false;           // keep only the rows whose times lie in the window (groups without uniform times)
  std::uint64_t capacity = 0;          // rows each array below holds
  // The caller's arrays of `capacity` entries: the times, and per channel
  // its values (double) or, for digital lines, its levels (std::uint8_t).
  double* times = nullptr;
  std::vector<void*> columns;
  std::uint64_t filled = 0;            // rows written
};

struct GroupRead {
  std::size_t group = 0;              // index into CaptureInfo::groups
  std::vector<std::string> keys;      // per channel of the group: its name in the module's mappings
  std::vector<TimeRun> runs;          // runs[0]: the group's own time base
};

// The names the module gives a group's channels: their names, except that a
// measurement log's traces add their measurement ("CH1 Vpp"), and a name
// that is still not unique in its group gets " (2)", " (3)"...
std::vector<std::string> ChannelKeys(const capture::GroupInfo& group);

// Counts the rows of the groups whose rows only their frames tell (sample
// logs). Returns info.code, or the code of the count.
ResultCode CountRows(const char* path, capture::CaptureInfo& info);

// Works out the runs of every group that has a channel in the request.
// Returns false with a message naming the channels there are when a
// requested name matches no channel.
bool PlanRead(const capture::CaptureInfo& info, const ReadRequest& request, std::vector<GroupRead>& plan,
              std::string& message);

// Streams every run of the plan into its arrays (their memory set by the
// caller). Returns RC_OK, or the capture model's code for a file that cannot
// be read as its headers say.
ResultCode FillRuns(const char* path, const capture::CaptureInfo& info, const ReadRequest& request,
                    std::vector<GroupRead>& plan);

}  // namespace capture_read
