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

// One file of the demonstration set.
struct SampleFile {
  std::string name;
  Bytes bytes;
};

// Every family's demonstration files, `points` samples or records each.
std::vector<SampleFile> DemoSamples(std::uint32_t points);
