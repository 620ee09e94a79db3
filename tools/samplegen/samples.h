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

// Deterministic test signals.
Bytes SineCodes8(std::uint32_t points, double cycles, int amplitude);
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
