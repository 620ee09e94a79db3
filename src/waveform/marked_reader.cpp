// The marked layout (56506 at byte 36): a 5232-byte header of millivolt and
// microsecond parameters and position codes, then the blocks of CH1 to CH4
// (one byte per code) and D0 to D15. Its screen is fixed: 14 divisions of 25
// codes, centre code 128, position code 220 for no offset and 50 position
// steps per division.
#include <array>
#include <cmath>
#include <vector>

#include "base/byte_order.h"
#include "base/truncate.h"
#include "waveform/csv_writer.h"
#include "waveform/layouts.h"
#include "waveform/time_base.h"
#include "waveform/waveform.h"
#include "waveform/waveform_input.h"

namespace {

constexpr std::size_t kHeaderBytes = 5232;

// Byte offsets of the header fields.
enum : std::size_t {
  kRecordLength = 0,
  kDigitalRecordLength = 4,
  kDigitalFlag = 16,
  kLineOn = 20,          // one byte per line
  kScaleMillivolts = 188,
  kPositionCode = 220,
  kChannelSlot = 256,    // 4 bytes per channel, only the first is read
  kScaleMicroseconds = 560,
  kCentreMicroseconds = 568,
};

constexpr double kDivisions = 14;
constexpr double kHalfDivisions = 7;
constexpr double kCodesPerDivision = 25;
constexpr std::int64_t kZeroPositionCode = 220;
constexpr double kPositionStepsPerDivision = 50;

struct MarkedFields {
  std::int32_t recordLength;
  std::int32_t digitalRecordLength;
  double scale;   // seconds per division
  double centre;  // time of the screen's centre, seconds
};

MarkedFields DecodeHeader(const std::uint8_t* header) {
  return {platform::LoadI32(header, kRecordLength), platform::LoadI32(header, kDigitalRecordLength),
          platform::LoadF32(header, kScaleMicroseconds) / 1000000.0,
          platform::LoadF32(header, kCentreMicroseconds) / 1000000.0};
}

// Sets the record's enable flags and lists the blocks to read, in file order.
std::vector<BlockRead> PlanBlocks(const std::uint8_t* header, const MarkedFields& f, DecodedWaveform& waveform) {
  std::vector<BlockRead> blocks;
  for (std::size_t i = 0; i < 4; ++i) {
    AnalogChannel& channel = waveform.analog.channels[i];
    channel.enabled = header[kChannelSlot + 4 * i] == 1;
    if (channel.enabled) blocks.push_back({&channel.samples, static_cast<std::uint32_t>(f.recordLength)});
  }
  waveform.digital.present = platform::LoadI32(header, kDigitalFlag) != 0;
  if (waveform.digital.present) {
    const auto lineBytes =
        static_cast<std::uint64_t>(std::ceil(static_cast<std::uint32_t>(f.digitalRecordLength) * 0.125));
    for (std::size_t n = 0; n < 16; ++n) {
      DigitalLine& line = waveform.digital.lines[n];
      line.enabled = header[kLineOn + n] == 1;
      if (line.enabled) blocks.push_back({&line.bits, lineBytes});
    }
  }
  return blocks;
}

// A present group with a negative count cannot hold its blocks; a digital
// group without lines may not ask for more time-only rows than the file has
// bytes.
bool CountsFitTheFile(const MarkedFields& f, const DecodedWaveform& waveform, const WaveformInput& input) {
  if (HasEnabledChannel(waveform.analog) && f.recordLength < 0) return false;
  if (!waveform.digital.present) return true;
  if (f.digitalRecordLength < 0) return false;
  return HasEnabledLine(waveform.digital) || FileBacksRows(input, static_cast<std::uint64_t>(f.digitalRecordLength));
}

// Samples per second of a record spread over the 14 divisions; a scale of 0
// gives an infinite rate (or none, for an empty record).
double SampleRate(std::int32_t recordLength, double scale) {
  return static_cast<std::uint32_t>(recordLength) / (scale * kDivisions);
}

double IntervalOf(double rate) { return IsZeroRate(rate, rate) ? 0.0 : 1.0 / rate; }

void FillAnalog(const std::uint8_t* header, const MarkedFields& f, AnalogTrace& analog) {
  const double rate = SampleRate(f.recordLength, f.scale);
  analog.recordLength = f.recordLength;
  analog.sampleRateShown = rate;
  analog.sampleInterval = IntervalOf(rate);
  analog.horizontalScale = f.scale;
  analog.sampleBytes = 1;
  if (IsZeroRate(rate, rate)) {
    analog.firstTime = 0.0;
  } else {
    const std::int32_t screenPoints = platform::TruncateToInt64Low32(rate * f.scale * kDivisions);
    analog.firstTime =
        FirstPointTime(f.centre, kHalfDivisions, f.scale, screenPoints, f.recordLength, analog.sampleInterval);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    AnalogChannel& channel = analog.channels[i];
    const double voltsPerDivision = platform::LoadF32(header, kScaleMillivolts + 4 * i) / 1000.0;
    const std::int64_t positionSteps = kZeroPositionCode - platform::LoadI32(header, kPositionCode + 4 * i);
    const double offset = static_cast<double>(positionSteps) * (voltsPerDivision / kPositionStepsPerDivision);
    channel.scaleShown = channel.voltsPerDivision = voltsPerDivision;
    channel.offsetShown = channel.offsetVolts = offset;
    channel.codesPerDivision = kCodesPerDivision;
  }
}

void FillDigital(const MarkedFields& f, DigitalTrace& digital) {
  const double rate = SampleRate(f.digitalRecordLength, f.scale);
  digital.recordLength = f.digitalRecordLength;
  digital.sampleRateShown = rate;
  digital.sampleInterval = IntervalOf(rate);
  digital.firstTime = ScreenLeftTime(f.centre, kHalfDivisions, f.scale);
  digital.horizontalScale = f.scale;
}

}  // namespace

ResultCode DecodeMarkedHeader(WaveformInput& input, const ConversionOptions&, DecodedWaveform& waveform,
                              std::vector<BlockRead>& blocks) {
  std::array<std::uint8_t, kHeaderBytes> header;
  if (const ResultCode code = ReadWaveformHeader(input, header); code != RC_OK) return code;
  const MarkedFields fields = DecodeHeader(header.data());
  waveform.layout = LAYOUT_MARKED;
  blocks = PlanBlocks(header.data(), fields, waveform);
  FillAnalog(header.data(), fields, waveform.analog);
  if (waveform.digital.present) FillDigital(fields, waveform.digital);
  if (!CountsFitTheFile(fields, waveform, input)) {
    input.Close();
    return RC_READ_FAILED;
  }
  return RC_OK;
}

namespace {

// The reader of the classic conversion: progress 0, the whole capture
// read and closed, then handed to `writer`.
ResultCode ReadMarkedWaveform(const char* inputPath, ConversionOptions& options, WaveformWriter writer) {
  return ReadWaveformWith(inputPath, options, DecodeMarkedHeader, writer);
}

constexpr TraceGroup kMarkedOrder[] = {TraceGroup::Analog, TraceGroup::Digital};
bool IsMarked(const std::uint8_t* probe) { return platform::LoadU32(probe, 36) == WAVEFORM_MARKER; }
}  // namespace

const WaveformLayoutInfo kMarkedLayout = {
    LAYOUT_MARKED, "marked", IsMarked, DecodeMarkedHeader, ReadMarkedWaveform, kMarkedOrder, {true, true, true},
    RC_BAD_WAVEFORM_PARAMETER};
