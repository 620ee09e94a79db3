// Sample logs (".slg", magic "SPLG"): raw 8-bit samples of up to four
// channels in frames, converted into one CSV file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/result_code.h"
#include "loggers/logger_file.h"

inline constexpr int kSampleLogChannels = 4;

// The 56-byte descriptor of one channel, copied whole from the file.
struct SampleLogChannel {
  std::int32_t enabled = 0;           // 1: recorded
  std::uint8_t carried[12] = {};
  double verticalScale = 0;
  double verticalOffset = 0;          // subtracted from every value
  double codeStep = 0;                // physical value of one sample code
  std::int32_t centreCode = 0;        // code of the value 0 before the offset
  std::uint8_t carriedAfterCentre[4] = {};
  char verticalUnits[8] = {};         // NUL-padded; 8 characters have no terminator
};

// The header of a sample log. The identity slots are wider than their fields
// in the file and start cleared, so their texts end within the slot.
struct SampleLogHeader {
  std::int32_t fileVersion = 0;
  char modelNumber[kLoggerIdentitySlotBytes] = {};
  char serialNumber[kLoggerIdentitySlotBytes] = {};
  char softwareVersion[kLoggerIdentitySlotBytes] = {};
  std::int32_t channelCount = 0;     // blocks per frame: the channels whose enabled is 1
  std::uint32_t frameCount = 0;
  double carriedBeforeRate = 0;      // offset 136
  double sampleRate = 1.0;           // samples per second
  double carriedAfterRate = 0;       // offset 152
  std::int32_t pointCount = 0;       // printed only
  std::int32_t carriedWithPoints = 0;
  std::int32_t dataOffset = 0;       // file offset of the first frame
  std::int32_t carriedWords[8] = {0, 0, 0, 0, 0, 0, 0, 8};
  LogTime startTime;
  SampleLogChannel channels[kSampleLogChannels];
};

// The value of a sample code of a channel: (code - centreCode) * codeStep -
// verticalOffset, the difference taken in 64 bits (no centre code overflows
// it), the rest in double precision.
inline double SampleLogValue(std::uint8_t code, const SampleLogChannel& channel) {
  const auto steps = static_cast<double>(static_cast<std::int64_t>(code) - channel.centreCode);
  return steps * channel.codeStep - channel.verticalOffset;
}

// Where frames lie and what their first block tells.
inline constexpr std::uint32_t kSampleLogBlockBytes = 2560;
inline constexpr std::size_t kSampleLogBlockHeaderBytes = 60;
inline constexpr std::size_t kSampleLogFirstSampleIndex = 8;  // uint32 in the first block
inline constexpr std::size_t kSampleLogValidSamples = 24;     // uint32 in the first block
inline constexpr std::uint32_t kSampleLogMaxSamplesPerFrame = 2500;

// The valid samples of a frame, as its first block counts them (at most 2500).
std::uint32_t FrameSampleCount(const std::uint8_t* frame);

// Lines 10 to 14 and the conversion take every channel whose enabled is not 0.
inline bool HasColumn(const SampleLogChannel& channel) { return channel.enabled != 0; }

// Clears every field outside the descriptors (sampleRate to 1.0, the last
// carried word to 8) and each descriptor's enabled flag.
void InitSampleLogHeader(SampleLogHeader& header);

// The whole conversion of `in` into the CSV file `out`.
ResultCode ConvertSampleLog(const char* in, SampleLogHeader& header, const char* out);

// Reads and checks the 1664-byte header; `header` changes only on RC_OK.
ResultCode ReadSampleLogHeader(std::FILE* in, SampleLogHeader& header);

// Writes the fourteen header lines and one row per sample instant.
ResultCode WriteSampleLogCsv(const SampleLogHeader& header, std::FILE* out, std::FILE* in);
