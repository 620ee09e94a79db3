#include "python/capture_read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "base/job_stop.h"
#include "platform/platform.h"

namespace capture_read {

namespace {

// From this many rows on, a stream's two halves are read at once on two
// threads (each copies half the values and touches half the fresh pages).
constexpr std::uint64_t kRowsWorthTwoThreads = 262144;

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

// Streams rows `part` of a stream's time base into its arrays, from row
// `offset` of them on; a stop of the job ends it after the current piece.
ResultCode FillRows(const exports::ExportPlan& plan, const Stream& stream, const exports::TimeBase& part,
                    std::uint64_t offset, const std::vector<void*>& targets) {
  std::uint64_t filled = 0;
  bool overflow = false;
  bool stopped = false;
  const ResultCode code = exports::StreamRows(
      plan, stream.group, stream.channels, part,
      [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows, std::span<const double> times) {
        if (JobStopRequested()) return !(stopped = true);
        if (rows > part.count - filled) return !(overflow = true);
        const std::uint64_t row = offset + filled;
        std::size_t column = 0;
        for (const std::size_t i : stream.arrays) {
          const exports::ExportArray& array = plan.arrays[i];
          const std::size_t bytesPerRow = array.isLevels ? 1 : sizeof(double);
          const void* source = array.isTime ? static_cast<const void*>(times.data() + first)
                               : array.isLevels
                                   ? static_cast<const void*>(piece.columns[column++].levels.data() + first)
                                   : static_cast<const void*>(piece.columns[column++].values.data() + first);
          std::memcpy(static_cast<std::uint8_t*>(targets[i]) + row * bytesPerRow, source, rows * bytesPerRow);
        }
        filled += rows;
        return true;
      });
  if (stopped) return RC_STOPPED;
  if (code != RC_OK) return code;
  return overflow || filled != part.count ? RC_READ_FAILED : RC_OK;
}

// A long stream whose rows are known in advance (all but a sample log's in a
// window) is read in two halves at once.
ResultCode FillStream(const exports::ExportPlan& plan, const Stream& stream, const std::vector<void*>& targets) {
  const exports::TimeBase& whole = stream.time;
  const std::uint64_t rows = whole.rows.last > whole.rows.first ? whole.rows.last - whole.rows.first : 0;
  if (rows != whole.count || rows < kRowsWorthTwoThreads) return FillRows(plan, stream, whole, 0, targets);
  exports::TimeBase front = whole;
  exports::TimeBase back = whole;
  front.rows.last = back.rows.first = whole.rows.first + rows / 2;
  front.count = rows / 2;
  back.count = rows - rows / 2;
  ResultCode backCode = RC_OK;
  std::thread helper = platform::StartHelperThread([&] {
    try {
      backCode = FillRows(plan, stream, back, front.count, targets);
    } catch (const std::bad_alloc&) {
      backCode = RC_MALLOC_FAILED;
    }
  });
  const ResultCode frontCode = FillRows(plan, stream, front, 0, targets);
  if (helper.joinable()) {
    helper.join();
  } else {
    backCode = FillRows(plan, stream, back, front.count, targets);
  }
  return frontCode != RC_OK ? frontCode : backCode;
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
