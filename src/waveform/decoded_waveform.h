// Everything a waveform reader hands to the writer: the three trace groups,
// their time bases, the values the headers print and the sample blocks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

enum WaveformLayout { LAYOUT_LEGACY, LAYOUT_V2, LAYOUT_V3, LAYOUT_MARKED };
enum MathStyle { MATH_SINGLE, MATH_FUNCTIONS };

// Sample blocks are megabytes filled by one read: their memory comes from
// platform::AllocateBuffer, which spares most of the page faults.
template <typename T>
struct SampleAllocator {
  using value_type = T;
  SampleAllocator() = default;
  template <typename U>
  SampleAllocator(const SampleAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(platform::AllocateBuffer(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { platform::FreeBuffer(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const SampleAllocator<U>&) const {
    return true;
  }
};

using SampleBlock = std::vector<std::uint8_t, SampleAllocator<std::uint8_t>>;

struct AnalogChannel {
  bool enabled = false;
  double scaleShown = 0.0;        // printed on "Vertical Scale,"
  double offsetShown = 0.0;       // printed on "Vertical Offset,"
  double voltsPerDivision = 0.0;  // used to convert codes
  double offsetVolts = 0.0;       // subtracted after converting codes
  double codesPerDivision = 0.0;
  SampleBlock samples;            // recordLength * sampleBytes bytes when enabled
};

struct AnalogTrace {
  std::int32_t recordLength = 0;
  double sampleRateShown = 0.0;
  double sampleInterval = 0.0;
  double firstTime = 0.0;
  double horizontalScale = 0.0;
  int sampleBytes = 1;  // 1: unsigned byte codes; 2: unsigned 16-bit little-endian codes
  std::array<AnalogChannel, 4> channels;
};

struct DigitalLine {
  bool enabled = false;
  SampleBlock bits;  // ceil(recordLength / 8) bytes, sample r in bit r % 8 of byte r / 8
};

struct DigitalTrace {
  bool present = false;
  std::int32_t recordLength = 0;
  double sampleRateShown = 0.0;
  double sampleInterval = 0.0;
  double firstTime = 0.0;
  double horizontalScale = 0.0;
  std::array<DigitalLine, 16> lines;
};

struct MathChannel {
  bool enabled = false;
  std::int32_t recordLength = 0;  // counts in the row count even when not enabled
  double sampleInterval = 0.0;
  double scaleShown = 0.0;
  double offsetShown = 0.0;
  double voltsPerDivision = 0.0;
  double offsetVolts = 0.0;
  SampleBlock samples;
};

struct MathTrace {
  MathStyle style = MATH_SINGLE;
  double firstTime = 0.0;
  double horizontalScale = 0.0;
  double codesPerDivision = 0.0;
  int sampleBytes = 1;
  std::array<MathChannel, 4> channels;  // only channels[0] for MATH_SINGLE
};

struct DecodedWaveform {
  WaveformLayout layout = LAYOUT_LEGACY;
  AnalogTrace analog;
  DigitalTrace digital;
  MathTrace math;
};

// Whether a group has a channel or line switched on.
inline bool HasEnabledChannel(const AnalogTrace& analog) {
  return std::any_of(analog.channels.begin(), analog.channels.end(), [](const AnalogChannel& c) { return c.enabled; });
}
inline bool HasEnabledChannel(const MathTrace& math) {
  return std::any_of(math.channels.begin(), math.channels.end(), [](const MathChannel& c) { return c.enabled; });
}
inline bool HasEnabledLine(const DigitalTrace& digital) {
  return std::any_of(digital.lines.begin(), digital.lines.end(), [](const DigitalLine& l) { return l.enabled; });
}
