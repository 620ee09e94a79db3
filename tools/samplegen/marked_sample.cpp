// Captures in the marked layout: 56506 at byte 36, a 5232-byte header of
// millivolt and microsecond parameters, then the channel and line blocks.
#include "samples.h"

namespace {
// The channel and line blocks start at this offset; header bytes that no put touches stay 0.
constexpr std::size_t kHeaderBytes = 5232;
constexpr std::uint32_t kMarker = 56506;
}  // namespace

Bytes MarkedCaptureBytes(const MarkedCapture& c) {
  ByteWriter w;
  // The full header must exist before the first Append, or the blocks would land right behind the
  // last field put.
  w.bytes.assign(kHeaderBytes, 0);
  w.PutI32(0, c.recordLength);
  w.PutI32(4, c.digitalRecordLength);
  w.PutI32(16, c.digitalFlag);
  for (std::size_t n = 0; n < 16; ++n) w.PutU8(20 + n, c.lineOn[n]);
  w.PutU32(36, kMarker);
  for (std::size_t i = 0; i < 4; ++i) {
    w.PutF32(188 + 4 * i, c.scaleMillivolts[i]);
    w.PutI32(220 + 4 * i, c.positionCode[i]);
    // Sets only the first byte of the 4-byte step between channels; the other three stay 0.
    w.PutU8(256 + 4 * i, c.channelOn[i]);
  }
  w.PutF32(560, c.horizontalScaleMicroseconds);
  w.PutF32(568, c.horizontalCentreMicroseconds);
  for (std::size_t i = 0; i < 4; ++i) {
    if (c.channelOn[i] == 1) w.Append(c.channelCodes[i]);
  }
  // Any nonzero flag admits the lines, while each line's own byte must be exactly 1.
  if (c.digitalFlag != 0) {
    for (std::size_t n = 0; n < 16; ++n) {
      if (c.lineOn[n] == 1) w.Append(c.lineBits[n]);
    }
  }
  return w.bytes;
}

MarkedCapture DemoMarkedCapture(std::uint32_t points) {
  MarkedCapture c;
  c.recordLength = static_cast<std::int32_t>(points);
  c.channelOn = {1, 1, 0, 1};
  c.scaleMillivolts = {500, 2000, 1000, 100};
  c.positionCode = {220, 170, 220, 245};
  c.horizontalScaleMicroseconds = 50;
  c.horizontalCentreMicroseconds = 20;
  // Codes are made only for the channels switched on above; index 2 is off and keeps an empty
  // block.
  c.channelCodes[0] = SineCodes8(points, 3, 90);
  c.channelCodes[1] = SineCodes8(points, 5, 40);
  c.channelCodes[3] = SineCodes8(points, 9, 110);
  c.digitalFlag = 1;
  c.digitalRecordLength = static_cast<std::int32_t>(points);
  for (std::size_t n : {0u, 1u, 2u, 9u}) {
    c.lineOn[n] = 1;
    c.lineBits[n] = SquareBits(points, 8u << n % 3);
  }
  return c;
}
