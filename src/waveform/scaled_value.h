// A physical quantity as the waveform headers store it: a double and an index
// into the powers of 1000 (magnitude 8 is 1).
#pragma once

#include <cstdint>

struct ScaledValue {
  double value = 0.0;
  std::uint32_t magnitude = 8;
};

// The legacy layout's scaling: magnitudes 0 to 13 (1e-24 to 1e15), else 0.
double ScaleValue(const ScaledValue& scaled);
// Layout versions 2 and 3: magnitudes 0 to 16 (1e-24 to 1e24), else 0.
double ScaleValueWide(const ScaledValue& scaled);

// The stored form at a byte offset of a header (value, then magnitude).
ScaledValue LoadScaledValue(const std::uint8_t* header, std::size_t offset);
