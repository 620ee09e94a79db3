// The arrays of the binary formats (npz, MAT), streamed one at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "export/export_plan.h"

namespace exports {

// Calls `take` with consecutive runs of the array's values: doubles (times,
// volts), or for digital lines bytes of 0 or 1 (`levels`, then `values` is empty).
using ArrayConsumer = std::function<bool(std::span<const double> values, std::span<const std::uint8_t> levels)>;
ResultCode StreamArray(const ExportPlan& plan, const ExportArray& array, Progress& progress, const ArrayConsumer& take);

// Bytes per element: 8 for doubles, 1 for digital lines.
inline std::uint64_t ElementBytes(const ExportArray& array) { return array.isLevels ? 1 : 8; }

}  // namespace exports
