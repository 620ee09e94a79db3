#include "python/capture_read.h"

#include <cstdint>
#include <cstring>

namespace capture_read {

namespace {

ResultCode FillArray(const exports::ExportPlan& plan, const exports::ExportArray& array, void* target) {
  const std::size_t bytesPerRow = array.isLevels ? 1 : sizeof(double);
  auto* bytes = static_cast<std::uint8_t*>(target);
  std::uint64_t filled = 0;
  bool overflow = false;
  const ResultCode code = exports::StreamRows(
      plan, array.group, {array.channel}, array.time,
      [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows, std::span<const double> times) {
        if (rows > array.time.count - filled) return !(overflow = true);
        const capture::ChannelColumn& column = piece.columns.front();
        const void* source = array.isTime     ? static_cast<const void*>(times.data() + first)
                             : array.isLevels ? static_cast<const void*>(column.levels.data() + first)
                                              : static_cast<const void*>(column.values.data() + first);
        std::memcpy(bytes + filled * bytesPerRow, source, rows * bytesPerRow);
        filled += rows;
        return true;
      });
  if (code != RC_OK) return code;
  return overflow || filled != array.time.count ? RC_READ_FAILED : RC_OK;
}

}  // namespace

ResultCode FillArrays(const exports::ExportPlan& plan, const std::vector<void*>& targets) {
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    if (targets[i] == nullptr) continue;
    if (const ResultCode code = FillArray(plan, plan.arrays[i], targets[i]); code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace capture_read
