// The time arithmetic that every waveform layout shares.
#pragma once

#include <cmath>
#include <cstdint>

// Time of the screen's left edge: the centre time minus half the screen.
inline double ScreenLeftTime(double horizontalOffset, double halfDivisions, double horizontalScale) {
  return horizontalOffset - halfDivisions * horizontalScale;
}

// Time of the analog trace's row 0. A record longer than the screen's point
// count starts before the left edge; the difference is taken signed.
inline double FirstPointTime(double horizontalOffset, double halfDivisions, double horizontalScale,
                             std::int32_t screenPoints, std::int64_t recordLength, double sampleInterval) {
  const auto surplus = static_cast<double>(static_cast<std::int64_t>(screenPoints) - recordLength);
  return ScreenLeftTime(horizontalOffset, halfDivisions, horizontalScale) + surplus * sampleInterval;
}

// The time of a row: first + row * interval in double precision.
inline double RowTime(double firstTime, double interval, std::int64_t row) {
  return firstTime + static_cast<double>(row) * interval;
}

// The code of 0 volts: the middle of 8-bit or 16-bit codes.
inline int CentreCode(int sampleBytes) { return sampleBytes == 2 ? 32768 : 128; }

// The value of a sample code before the classic rows round it to single
// precision: (code - centre) * voltsPerDivision / codesPerDivision - offset,
// in double precision and in this order.
inline double CodeValue(int code, int centre, double voltsPerDivision, double codesPerDivision, double offset) {
  return static_cast<double>(code - centre) * voltsPerDivision / codesPerDivision - offset;
}

// A group whose rate is stored as 0, or scales to 0 or to no finite number,
// has no time base: every row gets the same time.
inline bool IsZeroRate(double storedRate, double scaledRate) {
  return storedRate == 0.0 || scaledRate == 0.0 || !std::isfinite(scaledRate);
}
