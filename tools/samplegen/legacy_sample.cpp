/*
 * Turns a description of a legacy capture into file bytes, and makes the test signals that fill
 * such captures. The header goes in at fixed offsets first, then the blocks are appended, so a
 * block's place depends on which blocks before it are enabled. The demo capture feeds generated
 * sine codes and packed square bits into the same description.
 */
#include <cmath>

#include "samples.h"

Bytes LegacyCaptureBytes(const LegacyCapture& c) {
  ByteWriter w;
  // Putting the last byte fixes the header at 2048 bytes, so the first appended block starts at
  // 2048 although the fields end at 364.
  w.PutU8(2047, 0);
  for (int k = 0; k < 4; ++k) {
    w.PutI32(0 + 4 * k, c.channelOn[k]);
    w.PutScaled(16 + 16 * k, c.scaleValue[k], c.scaleMagnitude[k]);
    w.PutScaled(80 + 16 * k, c.offsetValue[k], c.offsetMagnitude[k]);
    w.PutF64(284 + 8 * k, c.probeFactor[k]);
  }
  w.PutI32(144, c.digitalOn);
  for (int j = 0; j < 16; ++j) w.PutI32(148 + 4 * j, c.lineOn[j]);
  w.PutScaled(212, c.horizontalScale, c.horizontalScaleMagnitude);
  w.PutScaled(228, c.horizontalOffset, c.horizontalOffsetMagnitude);
  w.PutU32(244, c.recordLength);
  w.PutScaled(248, c.sampleRate, c.sampleRateMagnitude);
  w.PutU32(264, c.digitalRecordLength);
  w.PutScaled(268, c.digitalSampleRate, c.digitalSampleRateMagnitude);
  w.PutI32(316, c.mathOn);
  w.PutScaled(320, c.mathScale, c.mathScaleMagnitude);
  w.PutScaled(336, c.mathOffset, c.mathOffsetMagnitude);
  w.PutU32(352, c.mathRecordLength);
  w.PutF64(356, c.mathSampleInterval);
  for (int k = 0; k < 4; ++k) {
    // Exactly 1 enables a block: a flag of 2 would reach the header, but no block would follow.
    if (c.channelOn[k] == 1) w.Append(c.channelCodes[k]);
  }
  if (c.mathOn == 1) w.Append(c.mathCodes);
  if (c.digitalOn == 1) {
    for (int j = 0; j < 16; ++j) {
      if (c.lineOn[j] == 1) w.Append(c.lineBits[j]);
    }
  }
  return w.bytes;
}

Bytes SineCodes8(std::uint32_t points, double cycles, int amplitude) {
  Bytes codes(points);
  for (std::uint32_t i = 0; i < points; ++i) {
    const double phase = 2.0 * 3.14159265358979323846 * cycles * i / (points == 0 ? 1 : points);
    // Centred on 128: amplitude 100 gives codes 28 to 228. Above 127 the peaks no longer fit a
    // byte and wrap in the cast.
    codes[i] = static_cast<std::uint8_t>(128 + static_cast<int>(std::lround(amplitude * std::sin(phase))));
  }
  return codes;
}

// Packs one sample per bit, lowest bit first, starting with a low half period; `halfPeriod` must
// not be 0, as it divides. With 10, samples 0 to 9 are low and sample 10 sets bit 2 of byte 1.
Bytes SquareBits(std::uint32_t points, std::uint32_t halfPeriod) {
  // Rounds up to whole bytes: 9 points take 2.
  Bytes bits((points + 7) / 8, 0);
  for (std::uint32_t i = 0; i < points; ++i) {
    if ((i / halfPeriod) % 2 == 1) bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] | 1u << (i % 8));
  }
  return bits;
}

LegacyCapture DemoLegacyCapture(std::uint32_t points) {
  LegacyCapture c;
  c.channelOn = {1, 0, 1, 0};
  c.scaleValue = {500, 1, 200, 1};
  c.scaleMagnitude = {7, 8, 7, 8};
  c.offsetValue = {0, 0, 0.1, 0};
  c.probeFactor = {10, 1, 1, 1};
  c.horizontalScale = 100;
  c.horizontalScaleMagnitude = 6;  // 100 us per division
  c.recordLength = points;
  c.sampleRate = 1;
  c.sampleRateMagnitude = 10;  // 1 MS/s
  c.channelCodes[0] = SineCodes8(points, 3, 100);
  c.channelCodes[2] = SineCodes8(points, 7, 60);
  c.mathOn = 1;
  c.mathRecordLength = points;
  c.mathSampleInterval = 1e-6;
  c.mathScale = 1;
  c.mathCodes = SineCodes8(points, 2, 90);
  c.digitalOn = 1;
  c.digitalRecordLength = points;
  c.digitalSampleRate = 1;
  c.digitalSampleRateMagnitude = 10;
  for (int j : {0, 1, 4, 15}) {
    c.lineOn[j] = 1;
    c.lineBits[j] = SquareBits(points, 10u << j % 5);
  }
  return c;
}
