// The time column of a sample log: "%+8.6E" of sample index / sample rate,
// byte for byte what WriteRowTime writes for that quotient, made quicker for
// the long runs of indices a log holds.
//
// Within one power of ten the seven digits are the integer nearest to
// index * 10^q / rate, which one multiplication approximates to within 1e-8.
// Whenever that product is close to a half, or to the edge of the power of
// ten, WriteRowTime decides instead; each such call also sets the power of
// ten for the times that follow.
#pragma once

#include <cstdint>

#include "text/time_column.h"

// The time of sample `index` of a log: index / rate in double precision.
inline double SampleIndexTime(std::uint64_t index, double sampleRate) {
  return static_cast<double>(index) / sampleRate;
}

// The index of sample `i` of a frame whose first sample has index `first`:
// the sum wraps at 2^32 as the frames' stored first indices do, so a frame
// that crosses the wrap agrees with the frames after it.
inline std::uint32_t FrameSampleIndex(std::uint32_t first, std::uint32_t i) { return first + i; }

class SampleTimeWriter {
 public:
  explicit SampleTimeWriter(double sampleRate) : rate_(sampleRate) {}

  // Writes the time of sample `index` at `at` (room for kLoggerRowChars);
  // returns the end.
  char* Write(char* at, std::uint64_t index) {
    if (factor_ > 0) {
      const double y = static_cast<double>(index) * factor_;
      if (y >= kLowest && y < kHighest) {
        const auto whole = static_cast<std::uint32_t>(y);
        const double fraction = y - static_cast<double>(whole);
        if (fraction - 0.5 >= kTieMargin || 0.5 - fraction >= kTieMargin) {
          return text_.Put(at, whole + (fraction > 0.5 ? 1u : 0u));
        }
      }
    }
    return WriteAndRescale(at, index);
  }

 private:
  // The seven digits as an integer lie in [10^6, 10^7); products this far
  // inside that range keep the exact quotient's power of ten.
  static constexpr double kLowest = 1000001.0;
  static constexpr double kHighest = 9999999.0;
  // Far above the product's error, far below the distance of a quotient that
  // is no tie from a half.
  static constexpr double kTieMargin = 1e-7;

  char* WriteAndRescale(char* at, std::uint64_t index);

  double rate_;
  double factor_ = 0;          // 10^q / rate for the current power of ten; 0 for none
  numtext::ExpRunText text_;   // positive times of that power of ten
};
