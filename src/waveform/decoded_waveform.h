// Everything a waveform reader hands to the writer: the three trace groups,
// their time bases, the values the headers print and the sample blocks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/platform.h"

enum WaveformLayout { LAYOUT_LEGACY, LAYOUT_V2, LAYOUT_V3, LAYOUT_MARKED };
enum MathStyle { MATH_SINGLE, MATH_FUNCTIONS };

// The sample codes of a capture, megabytes filled by reads: one buffer from
// platform::AllocateBuffer, shared by every block cut from it and freed with
// the last of them.
using SampleBuffer = std::shared_ptr<std::uint8_t[]>;
inline SampleBuffer AllocateSampleBuffer(std::size_t bytes) {
  auto* memory = static_cast<std::uint8_t*>(platform::AllocateBuffer(bytes));
  return SampleBuffer(memory, [bytes](std::uint8_t* codes) { platform::FreeBuffer(codes, bytes); });
}

// One block of sample codes: `size` bytes of a shared buffer.
class SampleBlock {
 public:
  SampleBlock() = default;
  SampleBlock(SampleBuffer buffer, std::size_t offset, std::size_t size)
      : buffer_(std::move(buffer)), data_(buffer_.get() + offset), size_(size) {}
  // A block with a buffer of its own, holding `codes`.
  SampleBlock(std::initializer_list<std::uint8_t> codes) { assign(codes.begin(), codes.end()); }
  template <std::forward_iterator Iterator>
  void assign(Iterator first, Iterator last) {
    const auto count = static_cast<std::size_t>(std::distance(first, last));
    *this = SampleBlock(AllocateSampleBuffer(count), 0, count);
    std::copy(first, last, data_);
  }
  void assign(std::size_t count, std::uint8_t code) {
    *this = SampleBlock(AllocateSampleBuffer(count), 0, count);
    std::fill_n(data_, count, code);
  }

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  // Lets go of the block (and of the buffer, when it was the last one).
  void Release() { *this = SampleBlock(); }

 private:
  SampleBuffer buffer_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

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
