// Captures in layout versions 2 and 3. Both carry the same field list in the
// same order: version 2 packs the fields, version 3 aligns every field that
// holds doubles to 8 bytes. The offsets are laid out here from that list.
#include <cmath>
#include <cstddef>

#include "samples.h"

namespace {

// The order here is the order of the fields in the header, since ShapeOf adds up sizes by walking
// these values. kFieldCount must stay last, as it sizes the tables.
enum Field {
  kVersion,
  kChannelOn,
  kVerticalScale,
  kVerticalOffset,
  kDigitalOn,
  kDigitalLineOn,
  kHorizontalScale,
  kHorizontalOffset,
  kRecordLength,
  kSampleRate,
  kDigitalRecordLength,
  kDigitalSampleRate,
  kProbeFactor,
  kWideSamples,  // one byte, then 7 not read
  kHorizontalDivisions,
  kCodesPerDivision,
  kMathOn,
  kMathVerticalScale,
  kMathVerticalOffset,
  kMathRecordLength,
  kMathSampleInterval,
  kMathCodesPerDivision,
  kFieldCount
};

struct FieldShape {
  std::size_t bytes;
  bool holdsDoubles;
};

// Indexed by Field, so the entries must follow the enum's order. Sizes cover all elements of a
// field: 160 is four scaled values of 40 bytes.
constexpr FieldShape kFields[kFieldCount] = {
    {4, false},   {16, false}, {160, true}, {160, true}, {4, false},   {64, false}, {40, true}, {40, true},
    {4, false},   {40, true},  {4, false},  {40, true},  {32, true},   {8, false},  {4, false}, {16, false},
    {16, false},  {160, true}, {160, true}, {16, false}, {32, true},  {4, false}};

constexpr std::size_t kScaledBytes = 40;

struct HeaderShape {
  std::size_t offsets[kFieldCount];
  std::size_t size;
};

HeaderShape ShapeOf(std::int32_t version) {
  HeaderShape shape{};
  std::size_t at = 0;
  for (int f = 0; f < kFieldCount; ++f) {
    // Rounds up to the next multiple of 8 and leaves an aligned offset as it is. In version 3
    // kVerticalScale would start at 20 and moves to 24, while version 2 keeps it at 20.
    if (version == 3 && kFields[f].holdsDoubles) at = (at + 7) / 8 * 8;
    shape.offsets[f] = at;
    at += kFields[f].bytes;
  }
  // The header is longer than its fields, which end at 1024 in version 2 and 1044 in version 3.
  // Any version other than 3 gets the packed layout.
  shape.size = version == 3 ? 2072 : 2048;
  return shape;
}

}  // namespace

// Header fields go to computed offsets, so their order here is free, but the sample blocks must be
// appended in file order. Record lengths are copied from c and not derived from the blocks, so
// whoever fills c keeps the two in step.
Bytes VersionCaptureBytes(const VersionCapture& c) {
  const HeaderShape shape = ShapeOf(c.version);
  const auto at = [&](Field field, std::size_t element = 0, std::size_t elementBytes = 0) {
    return shape.offsets[field] + element * elementBytes;
  };
  ByteWriter w;
  // Filling first gives alignment gaps, the unread bytes after kWideSamples and the header's tail
  // the filler value wherever no Put call writes.
  w.bytes.assign(shape.size, c.filler);
  w.PutI32(at(kVersion), c.version);
  for (std::size_t k = 0; k < 4; ++k) {
    w.PutI32(at(kChannelOn, k, 4), c.channelOn[k]);
    w.PutScaled(at(kVerticalScale, k, kScaledBytes), c.scaleValue[k], c.scaleMagnitude[k]);
    w.PutScaled(at(kVerticalOffset, k, kScaledBytes), c.offsetValue[k], c.offsetMagnitude[k]);
    w.PutF64(at(kProbeFactor, k, 8), c.probeFactor[k]);
    w.PutI32(at(kCodesPerDivision, k, 4), c.codesPerDivision[k]);
    w.PutI32(at(kMathOn, k, 4), c.mathOn[k]);
    w.PutScaled(at(kMathVerticalScale, k, kScaledBytes), c.mathScaleValue[k], c.mathScaleMagnitude[k]);
    w.PutScaled(at(kMathVerticalOffset, k, kScaledBytes), c.mathOffsetValue[k], c.mathOffsetMagnitude[k]);
    w.PutU32(at(kMathRecordLength, k, 4), c.mathRecordLength[k]);
    w.PutF64(at(kMathSampleInterval, k, 8), c.mathSampleInterval[k]);
  }
  w.PutI32(at(kDigitalOn), c.digitalOn);
  for (std::size_t j = 0; j < 16; ++j) w.PutI32(at(kDigitalLineOn, j, 4), c.lineOn[j]);
  w.PutScaled(at(kHorizontalScale), c.horizontalScale, c.horizontalScaleMagnitude);
  w.PutScaled(at(kHorizontalOffset), c.horizontalOffset, c.horizontalOffsetMagnitude);
  w.PutU32(at(kRecordLength), c.recordLength);
  w.PutScaled(at(kSampleRate), c.sampleRate, c.sampleRateMagnitude);
  w.PutU32(at(kDigitalRecordLength), c.digitalRecordLength);
  w.PutScaled(at(kDigitalSampleRate), c.digitalSampleRate, c.digitalSampleRateMagnitude);
  w.PutU8(at(kWideSamples), c.wideSamples);
  w.PutI32(at(kHorizontalDivisions), c.horizontalDivisions);
  w.PutI32(at(kMathCodesPerDivision), c.mathCodesPerDivision);

  for (std::size_t k = 0; k < 4; ++k) {
    // Only a flag of exactly 1 adds a block; blocks of other channels leave no gap.
    if (c.channelOn[k] == 1) w.Append(c.channelCodes[k]);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    if (c.mathOn[k] == 1) w.Append(c.mathCodes[k]);
  }
  // With digitalOn at another value no line data follows, even though the lineOn flags are still
  // in the header.
  if (c.digitalOn == 1) {
    for (std::size_t j = 0; j < 16; ++j) {
      if (c.lineOn[j] == 1) w.Append(c.lineBits[j]);
    }
  }
  return w.bytes;
}

// Gives two bytes per point, low byte first, with the given number of cycles spread over the whole
// record. Zero points give an empty result.
Bytes SineCodes16(std::uint32_t points, double cycles, int amplitude) {
  Bytes codes(std::size_t{points} * 2);
  for (std::uint32_t i = 0; i < points; ++i) {
    const double phase = 2.0 * 3.14159265358979323846 * cycles * i / (points == 0 ? 1 : points);
    // Codes swing around 32768. An amplitude of 12000 peaks at 44768, stored as 224 then 174; an
    // amplitude of 32768 would wrap to 0 at the peak.
    const auto code = static_cast<std::uint16_t>(32768 + std::lround(amplitude * std::sin(phase)));
    codes[2 * std::size_t{i}] = static_cast<std::uint8_t>(code);
    codes[2 * std::size_t{i} + 1] = static_cast<std::uint8_t>(code >> 8);
  }
  return codes;
}

VersionCapture FourChannelVersionCapture(std::uint32_t points) {
  VersionCapture c;
  c.channelOn = {1, 1, 1, 1};
  c.scaleValue = {0.5, 0.2, 1, 2};
  c.horizontalScale = 100;
  c.horizontalScaleMagnitude = 6;  // 100 us per division
  c.recordLength = points;
  c.sampleRate = 1;
  c.sampleRateMagnitude = 10;  // 1 MS/s
  // The channels differ in both shape and height: 1, 3, 5 and 7 cycles with amplitudes 100, 80, 60
  // and 40.
  for (int k = 0; k < 4; ++k) c.channelCodes[static_cast<std::size_t>(k)] = SineCodes8(points, 1 + 2 * k, 100 - 20 * k);
  return c;
}

VersionCapture WideMathVersionCapture(std::uint32_t points) {
  VersionCapture c;
  c.wideSamples = 1;
  c.channelOn = {1, 1, 0, 0};
  c.scaleValue = {0.5, 1, 1, 1};
  c.codesPerDivision = {6400, 6400, 6400, 6400};
  c.horizontalScale = 100;
  c.horizontalScaleMagnitude = 6;
  c.recordLength = points;
  c.sampleRate = 1;
  c.sampleRateMagnitude = 10;
  c.channelCodes[0] = SineCodes16(points, 3, 20000);
  c.channelCodes[1] = SineCodes16(points, 5, 12000);
  c.mathOn = {1, 1, 0, 0};
  // These lengths match the points in the two math blocks below; the traces that are off have
  // none.
  c.mathRecordLength = {points, points, 0, 0};
  c.mathCodesPerDivision = 6400;
  c.mathCodes[0] = SineCodes16(points, 2, 18000);
  c.mathCodes[1] = SineCodes16(points, 4, 9000);
  return c;
}

// Starts from the wide capture and varies it, so that channels, math traces and digital lines all
// appear in one file.
VersionCapture DemoVersionCapture(std::uint32_t points, std::int32_t version) {
  VersionCapture c = WideMathVersionCapture(points);
  c.version = version;
  c.probeFactor[0] = 10;
  c.offsetValue[1] = 0.25;
  // The second math trace has half the points at twice the spacing, so it spans the same time: 200
  // points at 1 us and 100 at 2 us both cover 200 us. Its codes are rebuilt below to fit the new
  // length.
  c.mathRecordLength[1] = points / 2;
  c.mathSampleInterval[1] = 2e-6;
  c.mathCodes[1] = SineCodes16(points / 2, 4, 9000);
  c.mathScaleValue[1] = 0.2;
  c.digitalOn = 1;
  c.digitalRecordLength = points;
  c.digitalSampleRate = 1;
  c.digitalSampleRateMagnitude = 10;
  for (std::size_t j : {0u, 3u, 7u}) {
    c.lineOn[j] = 1;
    c.lineBits[j] = SquareBits(points, 25u << j % 4);
  }
  return c;
}
