// Layout versions 2 and 3: the same fields in the same order, version 3 with
// every double-holding field aligned to 8 bytes. One reader serves both,
// driven by a description of the header (its size and one offset per field).
// Behind the header: the blocks of CH1 to CH4, F1 to F4 and D0 to D15.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/byte_order.h"
#include "base/truncate.h"
#include "waveform/csv_writer.h"
#include "waveform/layouts.h"
#include "waveform/scaled_value.h"
#include "waveform/time_base.h"
#include "waveform/waveform.h"
#include "waveform/waveform_input.h"

namespace {

// Where each field of a version header lies; arrays hold their elements back
// to back (40 bytes per scaled value, 8 per double, 4 per word).
struct VersionHeaderLayout {
  WaveformLayout layout;
  std::size_t headerBytes;
  std::size_t channelOn;
  std::size_t verticalScale;
  std::size_t verticalOffset;
  std::size_t digitalOn;
  std::size_t digitalLineOn;
  std::size_t horizontalScale;
  std::size_t horizontalOffset;
  std::size_t recordLength;
  std::size_t sampleRate;
  std::size_t digitalRecordLength;
  std::size_t digitalSampleRate;
  std::size_t probeFactor;
  // A single byte, unlike the on/off words.
  std::size_t wideSamples;
  std::size_t horizontalDivisions;
  std::size_t codesPerDivision;
  std::size_t mathOn;
  std::size_t mathVerticalScale;
  std::size_t mathVerticalOffset;
  std::size_t mathRecordLength;
  std::size_t mathSampleInterval;
  std::size_t mathCodesPerDivision;
};

// The values are matched to the members by position, so the two lists must change together. Arrays
// can be checked by adding: verticalScale at 20 plus four values of 40 bytes gives verticalOffset
// at 180.
constexpr VersionHeaderLayout kVersion2Header{
    LAYOUT_V2, 2048, 4, 20, 180, 340, 344, 408, 448, 488, 492, 532, 536, 576, 608, 616, 620, 636, 652, 812, 972, 988, 1020};
// Alignment explains the shifts: the four channel flags end at 20, so verticalScale moves to 24,
// and the record length ends at 500, so sampleRate moves to 504.
constexpr VersionHeaderLayout kVersion3Header{
    LAYOUT_V3, 2072, 4, 24, 184, 344, 348, 416, 456, 496, 504, 544, 552, 592, 624, 632, 636, 652, 672, 832, 992, 1008, 1040};

// Must be no smaller than the headerBytes of either layout, because the header span is cut from a
// buffer of this size.
constexpr std::size_t kLargestHeaderBytes = 2072;
// The distance from one scaled value to the next. LoadScaledValue reads only the first 12 bytes,
// the double and its magnitude.
constexpr std::size_t kScaledValueBytes = 40;

// The header's fields as values, whichever version stored them.
struct VersionFields {
  std::array<bool, 4> channelOn{};
  std::array<ScaledValue, 4> verticalScale{};
  std::array<ScaledValue, 4> verticalOffset{};
  bool digitalOn = false;
  std::array<bool, 16> digitalLineOn{};
  ScaledValue horizontalScale;
  ScaledValue horizontalOffset;
  // Kept unsigned so that block sizes and the time of row 0 are right for lengths above INT32_MAX;
  // the decoded trace holds the same bits as a signed number.
  std::uint32_t recordLength = 0;
  ScaledValue sampleRate;
  std::uint32_t digitalRecordLength = 0;
  ScaledValue digitalSampleRate;
  // Multiplies both the scale and the offset of its analog channel.
  std::array<double, 4> probeFactor{};
  bool wideSamples = false;
  std::int32_t horizontalDivisions = 0;
  std::array<std::int32_t, 4> codesPerDivision{};
  std::array<bool, 4> mathOn{};
  std::array<ScaledValue, 4> mathVerticalScale{};
  std::array<ScaledValue, 4> mathVerticalOffset{};
  std::array<std::uint32_t, 4> mathRecordLength{};
  // The time from row to row, used as stored, with no magnitude and no rate to invert.
  std::array<double, 4> mathSampleInterval{};
  std::int32_t mathCodesPerDivision = 0;
};

// Only exactly 1 means on; a stored 2 or -1 reads as off.
bool IsOn(const std::uint8_t* header, std::size_t offset) { return platform::LoadI32(header, offset) == 1; }

// Reads at fixed offsets without checking them, so `h` must hold the whole header of the layout
// `at` describes. Element k lies k strides past its field: in version 2 the vertical scale of the
// third channel is at 20 + 2 * 40 = 100.
VersionFields DecodeHeader(const std::uint8_t* h, const VersionHeaderLayout& at) {
  VersionFields f;
  for (std::size_t k = 0; k < 4; ++k) {
    f.channelOn[k] = IsOn(h, at.channelOn + 4 * k);
    f.verticalScale[k] = LoadScaledValue(h, at.verticalScale + kScaledValueBytes * k);
    f.verticalOffset[k] = LoadScaledValue(h, at.verticalOffset + kScaledValueBytes * k);
    f.probeFactor[k] = platform::LoadF64(h, at.probeFactor + 8 * k);
    f.codesPerDivision[k] = platform::LoadI32(h, at.codesPerDivision + 4 * k);
    f.mathOn[k] = IsOn(h, at.mathOn + 4 * k);
    f.mathVerticalScale[k] = LoadScaledValue(h, at.mathVerticalScale + kScaledValueBytes * k);
    f.mathVerticalOffset[k] = LoadScaledValue(h, at.mathVerticalOffset + kScaledValueBytes * k);
    f.mathRecordLength[k] = platform::LoadU32(h, at.mathRecordLength + 4 * k);
    f.mathSampleInterval[k] = platform::LoadF64(h, at.mathSampleInterval + 8 * k);
  }
  f.digitalOn = IsOn(h, at.digitalOn);
  for (std::size_t j = 0; j < 16; ++j) f.digitalLineOn[j] = IsOn(h, at.digitalLineOn + 4 * j);
  f.horizontalScale = LoadScaledValue(h, at.horizontalScale);
  f.horizontalOffset = LoadScaledValue(h, at.horizontalOffset);
  f.recordLength = platform::LoadU32(h, at.recordLength);
  f.sampleRate = LoadScaledValue(h, at.sampleRate);
  f.digitalRecordLength = platform::LoadU32(h, at.digitalRecordLength);
  f.digitalSampleRate = LoadScaledValue(h, at.digitalSampleRate);
  // Any nonzero byte selects two-byte samples, unlike the switches that IsOn tests against 1.
  f.wideSamples = h[at.wideSamples] != 0;
  f.horizontalDivisions = platform::LoadI32(h, at.horizontalDivisions);
  f.mathCodesPerDivision = platform::LoadI32(h, at.mathCodesPerDivision);
  return f;
}

bool AnyOf(const std::array<bool, 4>& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); }

// Sets the record's enable flags and lists the blocks to read, in file order.
std::vector<BlockRead> PlanBlocks(const VersionFields& f, DecodedWaveform& waveform) {
  // The entries point at sample buffers inside `waveform`, which must therefore stay in place
  // until the blocks are read. Their order has to match the file, as an entry carries a size but
  // no offset.
  std::vector<BlockRead> blocks;
  // The 64-bit type keeps the products from wrapping: 3000000000 samples of two bytes are
  // 6000000000 bytes, more than 32 bits hold.
  const std::uint64_t codeBytes = f.wideSamples ? 2 : 1;
  for (std::size_t k = 0; k < 4; ++k) {
    AnalogChannel& channel = waveform.analog.channels[k];
    channel.enabled = f.channelOn[k];
    if (channel.enabled) blocks.push_back({&channel.samples, f.recordLength * codeBytes});
  }
  for (std::size_t k = 0; k < 4; ++k) {
    MathChannel& channel = waveform.math.channels[k];
    channel.enabled = f.mathOn[k];
    if (channel.enabled) blocks.push_back({&channel.samples, f.mathRecordLength[k] * codeBytes});
  }
  waveform.digital.present = f.digitalOn;
  // Without the digital group the lines' own flags are left as they were, so they mean something
  // only when `present` is set.
  if (waveform.digital.present) {
    // One bit per sample, rounded up to whole bytes: 1001 samples give 125.125 and so 126 bytes. A
    // double holds every 32-bit count and its eighths exactly.
    const auto lineBytes = static_cast<std::uint64_t>(std::ceil(f.digitalRecordLength * 0.125));
    for (std::size_t j = 0; j < 16; ++j) {
      DigitalLine& line = waveform.digital.lines[j];
      line.enabled = f.digitalLineOn[j];
      if (line.enabled) blocks.push_back({&line.bits, lineBytes});
    }
  }
  return blocks;
}

// Rows the writer would produce without samples behind them: a math file runs
// as long as its longest channel, enabled or not; a digital group without
// lines writes its time column alone.
std::uint64_t UnbackedRows(const VersionFields& f, const DecodedWaveform& waveform) {
  std::uint64_t rows = 0;
  // With lengths 1000 and 5000 and only the first channel on, this gives 5000. If no channel is
  // on, the lengths are ignored.
  if (AnyOf(f.mathOn)) rows = *std::max_element(f.mathRecordLength.begin(), f.mathRecordLength.end());
  if (waveform.digital.present && !HasEnabledLine(waveform.digital)) rows = std::max<std::uint64_t>(rows, f.digitalRecordLength);
  return rows;
}

// The screen geometry shared by the three groups.
struct Screen {
  double scale;          // seconds per division
  double centre;         // time of the screen's centre
  std::int32_t divisions;
  double halfDivisions;  // divisions / 2, truncated
  double LeftTime() const { return ScreenLeftTime(centre, halfDivisions, scale); }
};

// Fills all four channels, enabled or not, since the enable flags were already set by PlanBlocks.
void FillAnalog(const VersionFields& f, const Screen& screen, AnalogTrace& analog) {
  analog.recordLength = static_cast<std::int32_t>(f.recordLength);
  analog.sampleRateShown = f.sampleRate.value;
  analog.horizontalScale = screen.scale;
  analog.sampleBytes = f.wideSamples ? 2 : 1;
  const double rate = ScaleValueWide(f.sampleRate);
  // Tested before the division, which would make the interval infinite for a rate of 0. With both
  // values 0, RowTime gives 0 for every row.
  if (IsZeroRate(f.sampleRate.value, rate)) {
    analog.sampleInterval = 0.0;
    analog.firstTime = 0.0;
  } else {
    analog.sampleInterval = 1.0 / rate;
    // The points that the screen's width spans: 1e-3 seconds per division * 1e6 samples per second
    // * 10 divisions = 10000. A record of 12000 then has a surplus of -2000, which puts row 0 2 ms
    // before the left edge.
    const std::int32_t screenPoints = platform::TruncateToInt64Low32(screen.scale * rate * screen.divisions);
    analog.firstTime = FirstPointTime(screen.centre, screen.halfDivisions, screen.scale, screenPoints,
                                      f.recordLength, analog.sampleInterval);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    AnalogChannel& channel = analog.channels[k];
    // Copies, so that the probe factor changes neither the decoded fields nor any later use of
    // them.
    ScaledValue scale = f.verticalScale[k];
    ScaledValue offset = f.verticalOffset[k];
    scale.value *= f.probeFactor[k];
    offset.value *= f.probeFactor[k];
    // The rows compute with the value without its magnitude, while the shown numbers include it:
    // value 2, factor 10 and magnitude 7 give 20 here and 0.02 in scaleShown.
    channel.voltsPerDivision = scale.value;
    channel.offsetVolts = offset.value;
    channel.scaleShown = ScaleValueWide(scale);
    channel.offsetShown = ScaleValueWide(offset);
    channel.codesPerDivision = f.codesPerDivision[k];
  }
}

void FillMath(const VersionFields& f, const Screen& screen, MathTrace& math) {
  math.style = MATH_FUNCTIONS;
  // One start time serves all four channels; they differ only in their interval. Unlike the analog
  // trace, it is not shifted for records longer than the screen.
  math.firstTime = screen.LeftTime();
  math.horizontalScale = screen.scale;
  math.codesPerDivision = f.mathCodesPerDivision;
  math.sampleBytes = f.wideSamples ? 2 : 1;
  for (std::size_t k = 0; k < 4; ++k) {
    MathChannel& channel = math.channels[k];
    channel.recordLength = static_cast<std::int32_t>(f.mathRecordLength[k]);
    channel.sampleInterval = f.mathSampleInterval[k];
    channel.scaleShown = ScaleValueWide(f.mathVerticalScale[k]);
    channel.offsetShown = ScaleValueWide(f.mathVerticalOffset[k]);
    // As for the analog channels, the rows take the value without its magnitude, but no probe
    // factor applies here.
    channel.voltsPerDivision = f.mathVerticalScale[k].value;
    channel.offsetVolts = f.mathVerticalOffset[k].value;
  }
}

// A digital rate of 0 gives every row one time: that of the math group when
// it is written, else that of the analog group, else 0.
void FillDigital(const VersionFields& f, const Screen& screen, const DecodedWaveform& waveform,
                 DigitalTrace& digital) {
  digital.recordLength = static_cast<std::int32_t>(f.digitalRecordLength);
  digital.sampleRateShown = f.digitalSampleRate.value;
  digital.horizontalScale = screen.scale;
  const double rate = ScaleValueWide(f.digitalSampleRate);
  // With a usable rate, row 0 lies at the screen's left edge whatever the record length.
  if (!IsZeroRate(f.digitalSampleRate.value, rate)) {
    digital.sampleInterval = 1.0 / rate;
    digital.firstTime = screen.LeftTime();
    return;
  }
  digital.sampleInterval = 0.0;
  // Reads what FillMath and FillAnalog stored, so both must have run before.
  if (AnyOf(f.mathOn)) digital.firstTime = waveform.math.firstTime;
  else if (AnyOf(f.channelOn)) digital.firstTime = waveform.analog.firstTime;
  else digital.firstTime = 0.0;
}

ResultCode DecodeVersionHeader(WaveformInput& input, const VersionHeaderLayout& at, DecodedWaveform& waveform,
                               std::vector<BlockRead>& blocks) {
  // Left uninitialized; only the part covered by the header span is filled and decoded.
  std::array<std::uint8_t, kLargestHeaderBytes> buffer;
  // Cut to the version's own size, as a version 2 header is 24 bytes shorter than the buffer and
  // its first block follows directly.
  const std::span<std::uint8_t> header(buffer.data(), at.headerBytes);
  if (const ResultCode code = ReadWaveformHeader(input, header); code != RC_OK) return code;

  const VersionFields fields = DecodeHeader(header.data(), at);
  waveform.layout = at.layout;
  // Has to come before the test of digital.present and before UnbackedRows, both of which depend
  // on the flags it sets.
  blocks = PlanBlocks(fields, waveform);
  const std::int32_t divisions = fields.horizontalDivisions;
  // The half is an integer division, so 15 divisions give 7.0.
  const Screen screen{ScaleValueWide(fields.horizontalScale), ScaleValueWide(fields.horizontalOffset), divisions,
                      static_cast<double>(divisions / 2)};
  FillAnalog(fields, screen, waveform.analog);
  FillMath(fields, screen, waveform.math);
  if (waveform.digital.present) FillDigital(fields, screen, waveform, waveform.digital);
  // Rows without samples are not covered by any block size, so a huge length in the header has to
  // be held against the file separately. On refusal `blocks` is already filled, and only the
  // returned code tells the caller not to use it.
  if (!FileBacksRows(input, UnbackedRows(fields, waveform))) {
    input.Close();
    return RC_READ_FAILED;
  }
  return RC_OK;
}

}  // namespace

// Binds the version's offsets to the signature that the layout table expects. The options play no
// part, so the header alone decides the result.
ResultCode DecodeVersion2Header(WaveformInput& input, const ConversionOptions&, DecodedWaveform& waveform,
                                std::vector<BlockRead>& blocks) {
  return DecodeVersionHeader(input, kVersion2Header, waveform, blocks);
}

ResultCode DecodeVersion3Header(WaveformInput& input, const ConversionOptions&, DecodedWaveform& waveform,
                                std::vector<BlockRead>& blocks) {
  return DecodeVersionHeader(input, kVersion3Header, waveform, blocks);
}

namespace {

// The reader of the classic conversion: progress 0, the whole capture
// read and closed, then handed to `writer`.
ResultCode ReadWaveformV2(const char* inputPath, ConversionOptions& options, WaveformWriter writer) {
  return ReadWaveformWith(inputPath, options, DecodeVersion2Header, writer);
}

ResultCode ReadWaveformV3(const char* inputPath, ConversionOptions& options, WaveformWriter writer) {
  return ReadWaveformWith(inputPath, options, DecodeVersion3Header, writer);
}

// The same order as the blocks behind the header.
constexpr TraceGroup kVersionOrder[] = {TraceGroup::Analog, TraceGroup::Math, TraceGroup::Digital};
// The version is the file's first word, just ahead of the channel flags at offset 4, so the probe
// must hold at least four bytes.
bool IsVersion2(const std::uint8_t* probe) { return platform::LoadU32(probe, 0) == 2; }
bool IsVersion3(const std::uint8_t* probe) { return platform::LoadU32(probe, 0) == 3; }
}  // namespace

// Both entries share the group order, the flags and the result code; they differ only in the
// layout, its name and the three functions.
const WaveformLayoutInfo kVersion2Layout = {
    LAYOUT_V2, "version2", IsVersion2, DecodeVersion2Header, ReadWaveformV2, kVersionOrder, {false, true, true},
    RC_BAD_WAVEFORM_PARAMETER};
const WaveformLayoutInfo kVersion3Layout = {
    LAYOUT_V3, "version3", IsVersion3, DecodeVersion3Header, ReadWaveformV3, kVersionOrder, {false, true, true},
    RC_BAD_WAVEFORM_PARAMETER};
