// Double-to-integer truncation with the results of the x86-64 conversion
// instructions, so that a value out of range or not a number gives a defined
// result instead of undefined behaviour.
#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// cvttsd2si, 32-bit form: out of range or NaN gives INT32_MIN.
constexpr std::int32_t TruncateToInt32(double value) {
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
  return std::numeric_limits<std::int32_t>::min();
}

// cvttsd2si, 64-bit form, then the low 32 bits: out of range or NaN gives
// INT64_MIN, whose low half is 0.
constexpr std::int32_t TruncateToInt64Low32(double value) {
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
    const auto wide = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
  }
  return 0;
}

}  // namespace platform
