// The legacy layout: a 2048-byte header, then the blocks of CH1 to CH4, the
// math trace and D0 to D15. Its screen geometry comes from the options.
#include <array>
#include <cmath>
#include <vector>

#include "base/diagnostics.h"
#include "base/byte_order.h"
#include "base/truncate.h"
#include "waveform/csv_writer.h"
#include "waveform/layouts.h"
#include "waveform/scaled_value.h"
#include "waveform/time_base.h"
#include "waveform/waveform.h"
#include "waveform/waveform_input.h"

namespace {

constexpr std::size_t kHeaderBytes = 2048;

// Byte offsets of the header fields.
enum : std::size_t {
  // Fields for several channels are arrays that start at these offsets, with a stride of 4 bytes
  // for flags, 16 for scaled values and 8 for probe factors. The vertical scale of channel index 2
  // is therefore at 16 + 16 * 2 = 48.
  kChannelOn = 0,
  kVerticalScale = 16,
  kVerticalOffset = 80,
  kDigitalOn = 144,
  kDigitalLineOn = 148,
  kHorizontalScale = 212,
  kHorizontalOffset = 228,
  kRecordLength = 244,
  kSampleRate = 248,
  kDigitalRecordLength = 264,
  kDigitalSampleRate = 268,
  kProbeFactor = 284,
  kMathOn = 316,
  kMathVerticalScale = 320,
  kMathVerticalOffset = 336,
  kMathRecordLength = 352,
  kMathSampleInterval = 356,
};
constexpr std::size_t kScaledValueBytes = 16;

// Only the value 1 switches something on; any other nonzero value counts as off.
bool IsOn(const std::uint8_t* header, std::size_t offset) { return platform::LoadI32(header, offset) == 1; }

ScaledValue Scaled(const std::uint8_t* header, std::size_t offset) { return LoadScaledValue(header, offset); }

// Fills the record's enable flags and lists the blocks to read, in file order.
std::vector<BlockRead> PlanBlocks(const std::uint8_t* header, DecodedWaveform& waveform) {
  // The entries point at sample blocks inside `waveform`, so the record must stay where it is
  // until they have been read. The order of the push_back calls is the order of the blocks in the
  // file: channels, math, digital lines.
  std::vector<BlockRead> blocks;
  // One byte per sample, so the count is also the block's size. It is read unsigned here, while
  // FillAnalog stores the same field as a signed number.
  const std::uint32_t recordLength = platform::LoadU32(header, kRecordLength);
  for (int k = 0; k < 4; ++k) {
    AnalogChannel& channel = waveform.analog.channels[k];
    channel.enabled = IsOn(header, kChannelOn + 4 * k);
    if (channel.enabled) blocks.push_back({&channel.samples, recordLength});
  }
  MathChannel& math = waveform.math.channels[0];
  math.enabled = IsOn(header, kMathOn);
  if (math.enabled) blocks.push_back({&math.samples, platform::LoadU32(header, kMathRecordLength)});
  waveform.digital.present = IsOn(header, kDigitalOn);
  if (waveform.digital.present) {
    // Eight samples share a byte and a partial last byte counts whole: 1001 samples give 125.125,
    // hence 126 bytes.
    const auto lineBytes =
        static_cast<std::uint64_t>(std::ceil(platform::LoadU32(header, kDigitalRecordLength) * 0.125));
    for (int j = 0; j < 16; ++j) {
      DigitalLine& line = waveform.digital.lines[j];
      line.enabled = IsOn(header, kDigitalLineOn + 4 * j);
      if (line.enabled) blocks.push_back({&line.bits, lineBytes});
    }
  }
  return blocks;
}

// Relies on the enable flags that PlanBlocks has set. The rate is kept in two forms: the header
// shows the stored number, while the time base uses the one ScaleValue returns.
void FillAnalog(const std::uint8_t* header, const ConversionOptions& options, AnalogTrace& analog) {
  const ScaledValue rate = Scaled(header, kSampleRate);
  const double halfDivisions = options.horizontalHalfDivisions;
  analog.recordLength = platform::LoadI32(header, kRecordLength);
  analog.sampleRateShown = rate.value;
  analog.horizontalScale = ScaleValue(Scaled(header, kHorizontalScale));
  analog.sampleBytes = 1;
  const double scaledRate = ScaleValue(rate);
  // A zero rate has no reciprocal, so the interval and the first time both become 0 instead of
  // being derived from it.
  if (IsZeroRate(rate.value, scaledRate)) {
    analog.sampleInterval = 0.0;
    analog.firstTime = 0.0;
  } else {
    analog.sampleInterval = 1.0 / scaledRate;
    const double scale = analog.horizontalScale;
    // The number of points that fill the whole screen, twice the half width: a scale of 0.5, a
    // rate of 1000 and 7 half divisions give 0.5 * 1000 * 7 * 2 = 7000. FirstPointTime receives it
    // together with the actual record length.
    const std::int32_t screenPoints = platform::TruncateToInt32(scale * scaledRate * halfDivisions * 2.0);
    analog.firstTime = FirstPointTime(ScaleValue(Scaled(header, kHorizontalOffset)), halfDivisions, scale,
                                      screenPoints, platform::LoadU32(header, kRecordLength), analog.sampleInterval);
  }
  for (int k = 0; k < 4; ++k) {
    AnalogChannel& channel = analog.channels[k];
    // A disabled channel keeps the zeros it was constructed with.
    if (!channel.enabled) continue;
    const double probe = platform::LoadF64(header, kProbeFactor + 8 * k);
    ScaledValue scale = Scaled(header, kVerticalScale + kScaledValueBytes * k);
    ScaledValue offset = Scaled(header, kVerticalOffset + kScaledValueBytes * k);
    // The probe factor goes in before the values are split into converted and shown ones, so both
    // carry it: a stored 2 with a factor of 10 becomes 20.
    scale.value *= probe;
    offset.value *= probe;
    // Codes are converted with the number before ScaleValue, whereas the header lines below print
    // its result. Swapping the two would change the sample values wherever ScaleValue alters the
    // number.
    channel.voltsPerDivision = scale.value;
    channel.offsetVolts = offset.value;
    channel.scaleShown = ScaleValue(scale);
    channel.offsetShown = ScaleValue(offset);
    channel.codesPerDivision = options.codesPerDivision;
  }
}

// Must run after FillAnalog, because with a zero digital rate it borrows the analog group's first
// time, or 0 when there is no analog group. Otherwise the first time is the screen's left edge and
// does not depend on the record length.
void FillDigital(const std::uint8_t* header, const ConversionOptions& options, const AnalogTrace& analog,
                 bool analogPresent, DigitalTrace& digital) {
  const ScaledValue rate = Scaled(header, kDigitalSampleRate);
  digital.recordLength = platform::LoadI32(header, kDigitalRecordLength);
  digital.sampleRateShown = rate.value;
  digital.horizontalScale = ScaleValue(Scaled(header, kHorizontalScale));
  const double scaledRate = ScaleValue(rate);
  if (IsZeroRate(rate.value, scaledRate)) {
    digital.sampleInterval = 0.0;
    digital.firstTime = analogPresent ? analog.firstTime : 0.0;
  } else {
    digital.sampleInterval = 1.0 / scaledRate;
    digital.firstTime = ScreenLeftTime(ScaleValue(Scaled(header, kHorizontalOffset)), options.horizontalHalfDivisions,
                                       digital.horizontalScale);
  }
}

// The math trace shares the horizontal scale and offset of the other groups, but its sample
// interval is stored in the header as a double, so no rate is inverted here. The probe factors are
// not applied to its scale or offset.
void FillMath(const std::uint8_t* header, const ConversionOptions& options, MathTrace& math) {
  math.style = MATH_SINGLE;
  math.horizontalScale = ScaleValue(Scaled(header, kHorizontalScale));
  math.firstTime = ScreenLeftTime(ScaleValue(Scaled(header, kHorizontalOffset)), options.horizontalHalfDivisions,
                                  math.horizontalScale);
  math.codesPerDivision = options.codesPerDivision;
  math.sampleBytes = 1;
  MathChannel& channel = math.channels[0];
  const ScaledValue scale = Scaled(header, kMathVerticalScale);
  const ScaledValue offset = Scaled(header, kMathVerticalOffset);
  channel.recordLength = platform::LoadI32(header, kMathRecordLength);
  channel.sampleInterval = platform::LoadF64(header, kMathSampleInterval);
  channel.scaleShown = ScaleValue(scale);
  channel.offsetShown = ScaleValue(offset);
  channel.voltsPerDivision = scale.value;
  channel.offsetVolts = offset.value;
}

}  // namespace

// Fills `waveform` and lists in `blocks` what is still to be read. If the header cannot be read,
// both are left untouched.
ResultCode DecodeLegacyHeader(WaveformInput& input, const ConversionOptions& options, DecodedWaveform& waveform,
                              std::vector<BlockRead>& blocks) {
  std::array<std::uint8_t, kHeaderBytes> header;
  if (const ResultCode code = ReadWaveformHeader(input, header); code != RC_OK) return code;
  waveform.layout = LAYOUT_LEGACY;
  // Comes first because the tests below and the loop in FillAnalog depend on the flags it sets.
  blocks = PlanBlocks(header.data(), waveform);
  const bool analogPresent = HasEnabledChannel(waveform.analog);
  if (analogPresent) FillAnalog(header.data(), options, waveform.analog);
  if (waveform.digital.present) FillDigital(header.data(), options, waveform.analog, analogPresent, waveform.digital);
  if (waveform.math.channels[0].enabled) FillMath(header.data(), options, waveform.math);
  // A digital group without lines writes its time column alone: no more such
  // rows than the file has bytes.
  if (waveform.digital.present && !HasEnabledLine(waveform.digital) &&
      !FileBacksRows(input, platform::LoadU32(header.data(), kDigitalRecordLength))) {
    // This failure closes the input itself; on success the input is left open, since the listed
    // blocks follow the header.
    input.Close();
    return RC_READ_FAILED;
  }
  return RC_OK;
}

namespace {

// The reader of the classic conversion: progress 0, the whole capture
// read and closed, then handed to `writer`.
ResultCode ReadLegacyWaveform(const char* inputPath, ConversionOptions& options, WaveformWriter writer) {
  Diagnostic("leng1234=4\n");
  return ReadWaveformWith(inputPath, options, DecodeLegacyHeader, writer);
}

// The order of the output files, which differs from that of the blocks in the capture, where math
// precedes the digital lines.
constexpr TraceGroup kLegacyOrder[] = {TraceGroup::Analog, TraceGroup::Digital, TraceGroup::Math};
}  // namespace

// Every file that no other layout recognises is read as the legacy layout.
const WaveformLayoutInfo kLegacyLayout = {
    LAYOUT_LEGACY, "legacy", nullptr, DecodeLegacyHeader, ReadLegacyWaveform, kLegacyOrder, {false, false, false},
    RC_UNKNOWN_FILE};
