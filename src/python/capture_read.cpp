#include "python/capture_read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace capture_read {

namespace {

// The arrays one stream fills: one group's, of one time base.
struct Stream {
  std::size_t group = 0;
  exports::TimeBase time;
  std::vector<std::size_t> arrays;    // indexes into plan.arrays
  std::vector<std::size_t> channels;  // the channels asked of the model, in order
};

std::vector<Stream> Streams(const exports::ExportPlan& plan, const std::vector<void*>& targets) {
  std::vector<Stream> streams;
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    if (targets[i] == nullptr) continue;
    const exports::ExportArray& array = plan.arrays[i];
    auto stream = std::find_if(streams.begin(), streams.end(), [&](const Stream& s) {
      return s.group == array.group && s.time.ownTimes == array.time.ownTimes && SameTimes(s.time, array.time);
    });
    if (stream == streams.end()) stream = streams.insert(streams.end(), Stream{array.group, array.time, {}, {}});
    stream->arrays.push_back(i);
    if (!array.isTime) stream->channels.push_back(array.channel);
  }
  // A stream of times alone still asks for one channel.
  for (Stream& stream : streams) {
    if (stream.channels.empty()) stream.channels.push_back(plan.arrays[stream.arrays.front()].channel);
  }
  return streams;
}

ResultCode FillStream(const exports::ExportPlan& plan, const Stream& stream, const std::vector<void*>& targets) {
  std::uint64_t filled = 0;
  bool overflow = false;
  const ResultCode code = exports::StreamRows(
      plan, stream.group, stream.channels, stream.time,
      [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows, std::span<const double> times) {
        if (rows > stream.time.count - filled) return !(overflow = true);
        std::size_t column = 0;
        for (const std::size_t i : stream.arrays) {
          const exports::ExportArray& array = plan.arrays[i];
          const std::size_t bytesPerRow = array.isLevels ? 1 : sizeof(double);
          const void* source = array.isTime ? static_cast<const void*>(times.data() + first)
                               : array.isLevels
                                   ? static_cast<const void*>(piece.columns[column++].levels.data() + first)
                                   : static_cast<const void*>(piece.columns[column++].values.data() + first);
          std::memcpy(static_cast<std::uint8_t*>(targets[i]) + filled * bytesPerRow, source, rows * bytesPerRow);
        }
        filled += rows;
        return true;
      });
  if (code != RC_OK) return code;
  return overflow || filled != stream.time.count ? RC_READ_FAILED : RC_OK;
}

}  // namespace

bool SameTimes(const exports::TimeBase& a, const exports::TimeBase& b) {
  return a.rows.first == b.rows.first && a.rows.last == b.rows.last && a.count == b.count &&
         a.firstTime == b.firstTime && a.sampleInterval == b.sampleInterval;
}

ResultCode FillArrays(const exports::ExportPlan& plan, const std::vector<void*>& targets) {
  for (const Stream& stream : Streams(plan, targets)) {
    if (const ResultCode code = FillStream(plan, stream, targets); code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace capture_read
