/*
 * Turns a stored double and its power-of-1000 index into one number by table lookup, refusing
 * indexes above the limit of the layout.
 */
#include "waveform/scaled_value.h"

#include <cstddef>

#include "base/byte_order.h"

namespace {

// The double nearest each power of ten, written as decimal literals.
constexpr double kMagnitudeFactor[] = {1e-24, 1e-21, 1e-18, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0,
                                       1e3,   1e6,   1e9,   1e12,  1e15,  1e18,  1e21, 1e24};

double Scale(const ScaledValue& scaled, std::uint32_t highestMagnitude) {
  // The limit also keeps the index inside the table, whose last entry is 16. Value 2.5 at
  // magnitude 7 gives 1e-3 * 2.5 = 0.0025.
  if (scaled.magnitude > highestMagnitude) return 0.0;
  return kMagnitudeFactor[scaled.magnitude] * scaled.value;
}

}  // namespace

double ScaleValue(const ScaledValue& scaled) { return Scale(scaled, 13); }
double ScaleValueWide(const ScaledValue& scaled) { return Scale(scaled, 16); }

ScaledValue LoadScaledValue(const std::uint8_t* header, std::size_t offset) {
  return {platform::LoadF64(header, offset), platform::LoadU32(header, offset + 8)};
}
