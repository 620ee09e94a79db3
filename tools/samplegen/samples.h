// Captures and logs of every family, built in memory from plain descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_writer.h"

// A capture in the legacy layout. Blocks are written for the enabled
// channels, math trace and lines, in file order; a block shorter or longer
// than its header length is written as it is (tests use that for short files).
struct LegacyCapture {
  std::array<std::int32_t, 4> channelOn{};
  std::array<double, 4> scaleValue{1, 1, 1, 1};
  std::array<std::uint32_t, 4> scaleMagnitude{8, 8, 8, 8};
  std::array<double, 4> offsetValue{};
  std::array<std::uint32_t, 4> offsetMagnitude{8, 8, 8, 8};
  std::array<double, 4> probeFactor{1, 1, 1, 1};
  std::int32_t digitalOn = 0;
  std::array<std::int32_t, 16> lineOn{};
  double horizontalScale = 1;
  std::uint32_t horizontalScaleMagnitude = 6;
  double horizontalOffset = 0;
  std::uint32_t horizontalOffsetMagnitude = 8;
  std::uint32_t recordLength = 0;
  double sampleRate = 1;
  std::uint32_t sampleRateMagnitude = 9;
  std::uint32_t digitalRecordLength = 0;
  double digitalSampleRate = 1;
  std::uint32_t digitalSampleRateMagnitude = 9;
  std::int32_t mathOn = 0;
  double mathScale = 1;
  std::uint32_t mathScaleMagnitude = 8;
  double mathOffset = 0;
  std::uint32_t mathOffsetMagnitude = 8;
  std::uint32_t mathRecordLength = 0;
  double mathSampleInterval = 1e-6;
  std::array<Bytes, 4> channelCodes;
  Bytes mathCodes;
  std::array<Bytes, 16> lineBits;
};

Bytes LegacyCaptureBytes(const LegacyCapture& capture);

// A lively legacy capture: CH1 and CH3, the math trace and four digital
// lines, `points` samples each.
LegacyCapture DemoLegacyCapture(std::uint32_t points);

// A capture in layout version 2 or 3 (`version`): the same description gives
// both, so that one capture can be stored either way. Blocks are written for
// the enabled channels, math channels and (when digitalOn is 1) lines, in file
// order, as given. `filler` goes into every header byte that no field holds.
struct VersionCapture {
  std::int32_t version = 2;
  std::array<std::int32_t, 4> channelOn{};
  std::array<double, 4> scaleValue{1, 1, 1, 1};
  std::array<std::uint32_t, 4> scaleMagnitude{8, 8, 8, 8};
  std::array<double, 4> offsetValue{};
  std::array<std::uint32_t, 4> offsetMagnitude{8, 8, 8, 8};
  std::int32_t digitalOn = 0;
  std::array<std::int32_t, 16> lineOn{};
  double horizontalScale = 1;
  std::uint32_t horizontalScaleMagnitude = 6;
  double horizontalOffset = 0;
  std::uint32_t horizontalOffsetMagnitude = 8;
  std::uint32_t recordLength = 0;
  double sampleRate = 1;
  std::uint32_t sampleRateMagnitude = 9;
  std::uint32_t digitalRecordLength = 0;
  double digitalSampleRate = 1;
  std::uint32_t digitalSampleRateMagnitude = 9;
  std::array<double, 4> probeFactor{1, 1, 1, 1};
  std::uint8_t wideSamples = 0;
  std::int32_t horizontalDivisions = 14;
  std::array<std::int32_t, 4> codesPerDivision{25, 25, 25, 25};
  std::array<std::int32_t, 4> mathOn{};
  std::array<double, 4> mathScaleValue{1, 1, 1, 1};
  std::array<std::uint32_t, 4> mathScaleMagnitude{8, 8, 8, 8};
  std::array<double, 4> mathOffsetValue{};
  std::array<std::uint32_t, 4> mathOffsetMagnitude{8, 8, 8, 8};
  std::array<std::uint32_t, 4> mathRecordLength{};
  std::array<double, 4> mathSampleInterval{1e-6, 1e-6, 1e-6, 1e-6};
  std::int32_t mathCodesPerDivision = 25;
  std::uint8_t filler = 0;
  std::array<Bytes, 4> channelCodes;
  std::array<Bytes, 4> mathCodes;
  std::array<Bytes, 16> lineBits;
};

Bytes VersionCaptureBytes(const VersionCapture& capture);

// Layout version 2, CH1 to CH4 with 8-bit codes, `points` samples each.
VersionCapture FourChannelVersionCapture(std::uint32_t points);
// Layout version 2, CH1 and CH2 with 16-bit codes plus F1 and F2, `points`
// samples each.
VersionCapture WideMathVersionCapture(std::uint32_t points);
// A lively capture for the demonstration: 16-bit CH1 and CH2, F1 and F2 of
// different lengths and intervals, and three digital lines.
VersionCapture DemoVersionCapture(std::uint32_t points, std::int32_t version);

// A capture in the marked layout. Blocks are written for the channels whose
// slot's first byte is 1 and, when digitalFlag is not 0, the lines whose byte
// is 1, in file order, as given.
struct MarkedCapture {
  std::int32_t recordLength = 0;
  std::int32_t digitalRecordLength = 0;
  std::int32_t digitalFlag = 0;
  std::array<std::uint8_t, 16> lineOn{};
  std::array<float, 4> scaleMillivolts{1000, 1000, 1000, 1000};
  std::array<std::int32_t, 4> positionCode{220, 220, 220, 220};
  std::array<std::uint8_t, 4> channelOn{};  // first byte of each channel's slot
  float horizontalScaleMicroseconds = 1;
  float horizontalCentreMicroseconds = 0;
  std::array<Bytes, 4> channelCodes;
  std::array<Bytes, 16> lineBits;
};

Bytes MarkedCaptureBytes(const MarkedCapture& capture);

// CH1, CH2 and CH4 with offsets, and four digital lines, `points` samples each.
MarkedCapture DemoMarkedCapture(std::uint32_t points);

// Deterministic test signals.
Bytes SineCodes8(std::uint32_t points, double cycles, int amplitude);
// 16-bit codes centred at 32768, low byte first.
Bytes SineCodes16(std::uint32_t points, double cycles, int amplitude);
Bytes SquareBits(std::uint32_t points, std::uint32_t halfPeriod);

// A measurement log. The counts are written as given, so they may contradict
// the flags or the records; DemoMeasureLog keeps them consistent. Texts longer
// than their field are cut to it.
struct MeasureLogTrace {
  std::string logSource;       // 8 bytes in the file
  std::string measureType;     // 16 bytes
  std::string measureSource1;  // 8 bytes
  std::string measureSource2;  // 8 bytes
  std::string unit;            // 8 bytes
};
struct MeasureLog {
  std::string magic = "MSLG";
  std::int32_t fileVersion = 1;
  std::string modelNumber;
  std::string serialNumber;
  std::string softwareVersion;
  std::array<std::int32_t, 7> startTime{};  // year, month, day, hour, minute, second, millisecond
  std::array<std::int32_t, 7> stopTime{};
  std::uint32_t logIntervalMs = 1000;
  std::uint32_t pointCount = 0;
  std::int32_t traceCount = 0;
  std::array<std::int32_t, 8> traceEnabled{};
  std::array<MeasureLogTrace, 8> traces;
  std::vector<float> values;  // the records one after another, traceCount values each
};

Bytes MeasureLogBytes(const MeasureLog& log);

// Traces 1 to `traces` (at most 8) enabled, `records` records of smooth values.
MeasureLog DemoMeasureLog(std::uint32_t traces, std::uint32_t records);

// A sample log. As for measurement logs, the counts are written as given.
struct SampleLogChannelSetup {
  std::int32_t enabled = 0;
  double verticalScale = 1;
  double verticalOffset = 0;
  double codeStep = 0.04;
  std::int32_t centreCode = 128;
  std::string verticalUnits = "V";  // 8 bytes in the file
};
// One frame: `blockCodes[l]` are the sample codes of block l (at most 2500
// are written, the rest of the block is 0). Every frame has channelCount blocks.
struct SampleLogFrame {
  std::uint32_t firstSample = 0;
  std::uint32_t sampleCount = 0;
  std::vector<Bytes> blockCodes;
};
struct SampleLog {
  std::string magic = "SPLG";
  std::int32_t fileVersion = 1;
  std::string modelNumber;
  std::string serialNumber;
  std::string softwareVersion;
  std::int32_t channelCount = 0;
  std::uint32_t frameCount = 0;
  double sampleRate = 1000;
  std::int32_t pointCount = 0;
  std::int32_t dataOffset = 1664;  // the frames start here, or right after the header when it is smaller
  std::array<std::int32_t, 7> startTime{};
  std::array<SampleLogChannelSetup, 4> channels;
  std::vector<SampleLogFrame> frames;
};

Bytes SampleLogBytes(const SampleLog& log);

// Channels 1 to `channels` (at most 4) enabled, `frames` full frames of sine
// codes at 1 MS/s.
SampleLog DemoSampleLog(std::uint32_t channels, std::uint32_t frames);
// As DemoSampleLog, with as many frames as `points` samples need (the last
// one partly filled).
SampleLog DemoSampleLogOfPoints(std::uint32_t channels, std::uint32_t points);

// One file of the demonstration set.
struct SampleFile {
  std::string name;
  Bytes bytes;
};

// Every family's demonstration files, `points` samples or records each.
std::vector<SampleFile> DemoSamples(std::uint32_t points);

// The benchmark's workloads W1 to W5, each sized by one number.
struct WorkloadInfo {
  const char* name;         // "W1" to "W5"
  const char* what;         // family and shape
  const char* unit;         // what the size counts: points, frames or records
  std::uint32_t fullSize;   // the size of the full benchmark
  bool logger;              // a measurement or sample log, not a waveform capture
};
const std::vector<WorkloadInfo>& Workloads();

// The file of workload `name` with `size` points, frames or records; false
// for an unknown name.
bool WorkloadBytes(const std::string& name, std::uint32_t size, Bytes& bytes);
// The same, written to `path`; false for an unknown name or a failed write.
bool WriteWorkload(const std::string& name, const std::string& path, std::uint32_t size);

// Small files of every layout and logger, a few hundred samples or records
// each, as the fuzzers' starting points: captures end in ".bin", measurement
// logs in ".mlg", sample logs in ".slg".
std::vector<SampleFile> SeedSamples();

// A measurement log of two traces and a sample log of two channels whose
// texts (model, serial, software, trace names, measurements, units) hold
// escape sequences, the C1 control CSI and bytes that are not UTF-8
// ("\x1b[2J", "\xc2\x9b", "\xff"): "odd-texts.mlg", "odd-texts.slg".
MeasureLog OddTextMeasureLog(std::uint32_t records);
SampleLog OddTextSampleLog(std::uint32_t points);
std::vector<SampleFile> OddTextSamples();
