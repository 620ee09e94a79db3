// Layout versions 2 and 3, end to end: captures built in code, converted
// through the dispatcher, checked in the trace files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/job_context.h"
#include "samples.h"
#include "test_support.h"
#include "waveform/decoded_waveform.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

namespace {

using testing_support::CrLfLines;
using testing_support::ReadFileText;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;

ConversionOptions JobOptions() {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  return options;
}

ResultCode ConvertBytes(const Bytes& bytes, const std::string& name = "cap.bin") {
  testing_support::WriteFileBytes(name, bytes);
  ConversionOptions options = JobOptions();
  return ConvertWaveform(options, name.c_str());
}

ResultCode Convert(const VersionCapture& capture, const std::string& name = "cap.bin") {
  return ConvertBytes(VersionCaptureBytes(capture), name);
}

std::size_t FilesIn(const ScratchDirectory& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

// The text after the column header: the data rows.
std::string RowsOf(const std::string& file) {
  const std::string text = ReadFileText(file);
  const std::size_t column = text.find("Second");
  return text.substr(text.find("\r\n", column) + 2);
}

// CH1 on, 1 us per division, 100 with magnitude 10 (1e8 per second), centre
// 0, 14 divisions: 1400 points on the screen.
VersionCapture ScreenOf1400(std::int32_t version, std::uint32_t points) {
  VersionCapture c;
  c.version = version;
  c.channelOn = {1, 0, 0, 0};
  c.horizontalScale = 1;
  c.horizontalScaleMagnitude = 6;
  c.sampleRate = 100;
  c.sampleRateMagnitude = 10;
  c.horizontalDivisions = 14;
  c.recordLength = points;
  c.channelCodes[0] = Bytes(points, 128);
  return c;
}

class BothVersions : public ::testing::TestWithParam<std::int32_t> {};
INSTANTIATE_TEST_SUITE_P(Layouts, BothVersions, ::testing::Values(2, 3));

TEST_P(BothVersions, FirstTimeComparesTheRecordWithTheScreensPointCount) {
  struct Case {
    std::uint32_t points;
    std::int32_t divisions;
    const char* firstRows;
  };
  const Case cases[] = {
      {1400, 14, "-7.000000E-006,+0.000000E+000\r\n-6.990000E-006,"},
      {1000, 14, "-3.000000E-006,+0.000000E+000\r\n-2.990000E-006,"},
      {2000, 14, "-1.300000E-005,+0.000000E+000\r\n-1.299000E-005,"},
      // 15 divisions: 1500 points, while the left edge is 7 divisions away.
      {1500, 15, "-7.000000E-006,+0.000000E+000\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    VersionCapture capture = ScreenOf1400(GetParam(), c.points);
    capture.horizontalDivisions = c.divisions;
    ASSERT_EQ(Convert(capture), RC_OK);
    const std::string text = ReadFileText("cap_Analog_Trace.csv");
    EXPECT_TRUE(text.starts_with(CrLfLines({"Record Length,Analog:" + std::to_string(c.points), "Sample Rate,100.0",
                                            "Vertical Scale,CH1:+1.000000E+000", "Vertical Offset,CH1:+0.000000E+000",
                                            "Horizontal Scale,+1.000000E-006", "Second,Volt"})))
        << c.points;
    EXPECT_TRUE(RowsOf("cap_Analog_Trace.csv").starts_with(c.firstRows)) << c.points;
  }
}

// The point count is the 64-bit truncation's low 32 bits: 2^32 + 1400 points
// on one division count as 1400.
TEST_P(BothVersions, ScreenPointCountKeepsTheLow32Bits) {
  ScratchDirectory dir;
  VersionCapture c = ScreenOf1400(GetParam(), 1400);
  c.horizontalScale = 1;
  c.horizontalScaleMagnitude = 8;
  c.sampleRate = 4294968696.0;
  c.sampleRateMagnitude = 8;
  c.horizontalDivisions = 1;
  ASSERT_EQ(Convert(c), RC_OK);
  EXPECT_TRUE(RowsOf("cap_Analog_Trace.csv").starts_with("+0.000000E+000,"));
}

TEST_P(BothVersions, RatesWithoutATimeBaseGiveTimeZeroOnEveryRow) {
  struct Case {
    double value;
    std::uint32_t magnitude;
    const char* shown;
  };
  const Case cases[] = {
      {0.0, 10, "0.0"},
      {100.0, 17, "100.0"},  // magnitude out of range: scales to 0
      {1e300, 16, nullptr},  // scales past the largest double
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    VersionCapture capture = ScreenOf1400(GetParam(), 2);
    capture.sampleRate = c.value;
    capture.sampleRateMagnitude = c.magnitude;
    ASSERT_EQ(Convert(capture), RC_OK);
    EXPECT_EQ(RowsOf("cap_Analog_Trace.csv"), CrLfLines({"+0.000000E+000,+0.000000E+000",
                                                         "+0.000000E+000,+0.000000E+000"}));
    if (c.shown != nullptr) {
      EXPECT_NE(ReadFileText("cap_Analog_Trace.csv").find(std::string("\r\nSample Rate,") + c.shown + "\r\n"),
                std::string::npos);
    }
  }
}

// Header values far outside an instrument's range still give defined times.
TEST_P(BothVersions, ExtremeScreenValuesGiveDefinedTimes) {
  struct Case {
    std::int32_t divisions;
    double scale;
    std::uint32_t scaleMagnitude;
    const char* firstRow;
  };
  const Case cases[] = {
      // -2^31 divisions: 0 points (low bits of -50 * 2^32), left edge 2^30 divisions right.
      {std::numeric_limits<std::int32_t>::min(), 1, 6, "+1.073742E+003,"},
      // An infinite scale: no point count, an infinite left edge.
      {14, 1e300, 16, "    -INF,"},
  };
  for (const Case& k : cases) {
    ScratchDirectory dir;
    VersionCapture c = ScreenOf1400(GetParam(), 1);
    c.horizontalDivisions = k.divisions;
    c.horizontalScale = k.scale;
    c.horizontalScaleMagnitude = k.scaleMagnitude;
    ASSERT_EQ(Convert(c), RC_OK);
    EXPECT_TRUE(RowsOf("cap_Analog_Trace.csv").starts_with(k.firstRow)) << k.firstRow;
  }
}

// Captures the reader's developer traces on this thread while alive.
class DiagnosticCapture {
 public:
  DiagnosticCapture() : file_(std::tmpfile()), context_(JobContext{nullptr, file_}) {}
  ~DiagnosticCapture() { std::fclose(file_); }
  std::string Text() {
    std::rewind(file_);
    std::string text;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
  ThreadJobContext context_;
};

TEST_P(BothVersions, BlocksOfTheEnabledChannelsFollowTheHeader) {
  for (int wide : {0, 1}) {
    ScratchDirectory dir;
    VersionCapture c = ScreenOf1400(GetParam(), 1000);
    c.wideSamples = static_cast<std::uint8_t>(wide);
    c.channelOn = {0, 1, 0, 1};
    const Bytes filler(1000u * static_cast<std::size_t>(wide + 1), 0);
    c.channelCodes[1] = filler;
    c.channelCodes[3] = filler;
    c.channelCodes[1][0] = 1;  // first byte of CH2 and of CH4: distinct markers
    c.channelCodes[3][0] = 2;
    const Bytes bytes = VersionCaptureBytes(c);
    const std::size_t headerBytes = GetParam() == 2 ? 2048 : 2072;
    ASSERT_EQ(bytes.size(), headerBytes + filler.size() * 2);
    EXPECT_EQ(bytes[headerBytes], 1);
    EXPECT_EQ(bytes[headerBytes + filler.size()], 2);
    DiagnosticCapture traces;
    ASSERT_EQ(ConvertBytes(bytes), RC_OK);
    const std::string size = std::to_string(filler.size());
    EXPECT_EQ(traces.Text(), "len = " + size + "\nlen = " + size + "\n");
    const std::string text = ReadFileText("cap_Analog_Trace.csv");
    EXPECT_NE(text.find("\r\nVertical Scale, CH2:+1.000000E+000 CH4:+1.000000E+000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSecond,Volt,Volt\r\n"), std::string::npos);
    // Byte code 1 is 127 codes below the centre; word code 1 is 32767 below.
    const char* firstVolts = wide != 0 ? ",-1.310680E+003,-1.310640E+003\r\n" : ",-5.080000E+000,-5.040000E+000\r\n";
    EXPECT_NE(text.find(firstVolts), std::string::npos) << wide;
  }
}

TEST_P(BothVersions, WideCodesAreLowByteFirstAndCentredAt32768) {
  ScratchDirectory dir;
  VersionCapture c = ScreenOf1400(GetParam(), 3);
  c.wideSamples = 0x80;  // any value but 0
  c.channelCodes[0] = {0x00, 0x80, 0x19, 0x80, 0xE7, 0x7F};  // 32768, 32793, 32743
  c.mathOn = {1, 0, 0, 0};
  c.mathRecordLength = {2, 0, 0, 0};
  c.mathCodesPerDivision = 50;
  c.mathCodes[0] = {0x32, 0x80, 0x00, 0x80};  // 32818, 32768
  ASSERT_EQ(Convert(c), RC_OK);
  // Three points of a 1400-point screen start 1397 intervals right of its left edge.
  EXPECT_EQ(RowsOf("cap_Analog_Trace.csv"), CrLfLines({"+6.970000E-006,+0.000000E+000", "+6.980000E-006,+1.000000E+000",
                                                       "+6.990000E-006,-1.000000E+000"}));
  EXPECT_EQ(RowsOf("cap_Math_Trace.csv"), CrLfLines({"-7.000000E-006,+1.000000E+000,", "-6.000000E-006,+0.000000E+000,"}));
}

// A capture's blocks, read in two halves at once from a megabyte on, each
// hold exactly their bytes of the file. The writer below compares them with
// the capture they were made from.
const VersionCapture* g_readBack = nullptr;

ResultCode ExpectBlocksOfTheCapture(DecodedWaveform& waveform, ConversionOptions&, const char*) {
  const auto same = [](const SampleBlock& block, const Bytes& codes) {
    return block.size() == codes.size() && std::equal(codes.begin(), codes.end(), block.data());
  };
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(same(waveform.analog.channels[k].samples, g_readBack->channelCodes[k])) << "CH" << k + 1;
    EXPECT_TRUE(same(waveform.math.channels[k].samples, g_readBack->mathCodes[k])) << "F" << k + 1;
  }
  return RC_OK;
}

TEST_P(BothVersions, LargeCapturesReadEveryBlockWhole) {
  constexpr std::uint32_t kPoints = 150001;  // 16-bit codes: 2.4 MB of blocks, split inside one
  ScratchDirectory dir;
  VersionCapture c = ScreenOf1400(GetParam(), kPoints);
  c.wideSamples = 1;
  c.channelOn = {1, 1, 1, 1};
  c.mathOn = {1, 0, 1, 0};
  c.mathRecordLength = {kPoints, 0, 7, 0};
  for (std::size_t k = 0; k < 4; ++k) {
    c.channelCodes[k].resize(2 * kPoints);
    for (std::size_t i = 0; i < c.channelCodes[k].size(); ++i) {
      c.channelCodes[k][i] = static_cast<std::uint8_t>(i * (2 * k + 3) + (i >> 9) + k);
    }
    c.mathCodes[k] = Bytes(2 * static_cast<std::size_t>(c.mathRecordLength[k]), static_cast<std::uint8_t>(0x40 + k));
  }
  testing_support::WriteFileBytes("cap.bin", VersionCaptureBytes(c));
  g_readBack = &c;
  ConversionOptions options = JobOptions();
  EXPECT_EQ(ConvertWaveformWith(options, "cap.bin", ExpectBlocksOfTheCapture), RC_OK);
}

// Probe factors multiply both the shown and the converting values of the
// analog channels; magnitudes reach only the header. Math channels ignore
// the probe factors.
TEST_P(BothVersions, ProbeFactorsAndMagnitudes) {
  ScratchDirectory dir;
  VersionCapture c = ScreenOf1400(GetParam(), 1);
  c.channelOn = {1, 1, 0, 0};
  c.probeFactor = {10, 1, 10, 10};
  c.scaleValue = {0.1, 500, 1, 1};
  c.scaleMagnitude = {8, 7, 8, 8};
  c.offsetValue = {0.02, 0};
  c.channelCodes = {Bytes{153}, Bytes{129}};
  c.mathOn = {1, 0, 0, 0};
  c.mathRecordLength = {1, 0, 0, 0};
  c.mathScaleValue[0] = 0.1;
  c.mathCodes[0] = {153};
  ASSERT_EQ(Convert(c), RC_OK);
  const std::string text = ReadFileText("cap_Analog_Trace.csv");
  EXPECT_NE(text.find("\r\nVertical Scale,CH1:+1.000000E+000 CH2:+5.000000E-001\r\n"
                      "Vertical Offset,CH1:+2.000000E-001 CH2:+0.000000E+000\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(",+8.000000E-001,+2.000000E+001\r\n"));  // 1 - 0.2; 1 code of 25 per 500
  EXPECT_TRUE(ReadFileText("cap_Math_Trace.csv").ends_with(",+1.000000E-001,\r\n"));
}

// Each math channel has its own length and interval; the file runs as long as
// the longest of the four, enabled or not. Math voltages use the stored scale
// without its magnitude and the one shared codes-per-division.
TEST_P(BothVersions, MathChannelsWithTheirOwnLengthsAndIntervals) {
  ScratchDirectory dir;
  VersionCapture c;
  c.version = GetParam();
  c.horizontalScale = 1;
  c.horizontalScaleMagnitude = 7;  // 1 ms per division
  c.horizontalDivisions = 10;      // left edge 5 divisions from the centre
  c.mathOn = {1, 1, 0, 0};
  c.mathRecordLength = {3, 5, 8, 0};
  c.mathSampleInterval = {1e-3, 0.5e-3, 1e-3, 1e-3};
  c.mathScaleValue = {500, 2, 1, 1};
  c.mathScaleMagnitude = {7, 8, 8, 8};
  c.mathOffsetValue = {0, 1, 0, 0};
  c.mathCodes[0] = {128, 153, 103};
  c.mathCodes[1] = {128, 128, 128, 128, 153};
  ASSERT_EQ(Convert(c), RC_OK);
  EXPECT_EQ(ReadFileText("cap_Math_Trace.csv"),
            CrLfLines({"Record Length,F1:3 F2:5", "Sample Interval,F1:1.000000E-003 F2:5.000000E-004",
                       "Vertical Scale,F1:+5.000000E-001 F2:+2.000000E+000",
                       "Vertical Offset,F1:+0.000000E+000 F2:+1.000000E+000", "Horizontal Scale,+1.000000E-003",
                       "Second,F1,Second,F2,", "-5.000000E-003,+0.000000E+000,-5.000000E-003,-1.000000E+000,",
                       "-4.000000E-003,+5.000000E+002,-4.500000E-003,-1.000000E+000,",
                       "-3.000000E-003,-5.000000E+002,-4.000000E-003,-1.000000E+000,",
                       ",,-3.500000E-003,-1.000000E+000,", ",,-3.000000E-003,+1.000000E+000,", ",,,,", ",,,,",
                       ",,,,"}));
  EXPECT_FALSE(std::filesystem::exists("cap_Analog_Trace.csv"));
  EXPECT_FALSE(std::filesystem::exists("cap_Digital_Trace.csv"));
}

// A digital rate of 0 gives every row one time: the math group's first time,
// else the analog group's, else 0.
TEST_P(BothVersions, DigitalZeroRateBorrowsTheMathThenTheAnalogFirstTime) {
  struct Case {
    std::array<std::int32_t, 4> channelOn;
    std::int32_t mathOn;
    double analogRate;
    double digitalRate;
    const char* time;
    const char* interval;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, 1, 100, 0, "-0.00000700000", "-0.00000700000"},  // math: the left edge
      {{1, 0, 0, 0}, 0, 100, 0, "-0.00000300000", "-0.00000300000"},  // analog: 1000 of 1400 points
      {{1, 0, 0, 0}, 0, 0, 0, " 0.00000000000", " 0.00000000000"},    // analog without rate
      {{0, 0, 0, 0}, 0, 100, 0, " 0.00000000000", " 0.00000000000"},  // neither group
      {{1, 0, 0, 0}, 1, 100, 1, "-0.00000700000", "-0.00000600000"},  // a rate: left edge, 1 us apart
  };
  for (const Case& k : cases) {
    ScratchDirectory dir;
    VersionCapture c = ScreenOf1400(GetParam(), 1000);
    c.channelOn = k.channelOn;
    c.sampleRate = k.analogRate;
    c.mathOn[0] = k.mathOn;
    c.mathRecordLength[0] = 1;
    c.mathCodes[0] = {128};
    c.digitalOn = 1;
    c.lineOn[1] = 1;
    c.lineBits[1] = {0x02};
    c.digitalRecordLength = 2;
    c.digitalSampleRate = k.digitalRate;
    c.digitalSampleRateMagnitude = 10;  // 1e6 per second when 1
    ASSERT_EQ(Convert(c), RC_OK);
    EXPECT_EQ(ReadFileText("cap_Digital_Trace.csv"),
              CrLfLines({"Record Length,Digital:2", std::string("Sample Rate,") + (k.digitalRate == 0 ? "0.0" : "1.0"),
                         "Horizontal Scale, 0.000001000", "Second,D1", std::string(k.time) + ",0",
                         std::string(k.interval) + ",1"}))
        << k.time;
  }
}

TEST_P(BothVersions, DigitalGroupWithoutLinesWritesTheTimeAlone) {
  ScratchDirectory dir;
  VersionCapture c;
  c.version = GetParam();
  c.digitalOn = 1;
  c.digitalRecordLength = 3;
  c.digitalSampleRateMagnitude = 10;
  ASSERT_EQ(Convert(c), RC_OK);
  EXPECT_TRUE(ReadFileText("cap_Digital_Trace.csv")
                  .ends_with("\r\nSecond\r\n-0.00000700000\r\n-0.00000600000\r\n-0.00000500000\r\n"));
  EXPECT_EQ(FilesIn(dir), 2u);
}

// Only a word of 1 enables; lines count only inside a present digital group
// (the capture then has no line blocks, so reading any would fail). Nothing
// enabled, nothing is written: the parameters are wrong.
TEST_P(BothVersions, EnableWordsCountOnlyWhenOne) {
  ScratchDirectory dir;
  VersionCapture c = ScreenOf1400(GetParam(), 4);
  c.channelOn = {2, -1, 0, 0};
  c.mathOn = {-1, 2, 0, 0};
  c.mathRecordLength = {4, 4, 0, 0};
  c.digitalOn = 2;
  c.lineOn.fill(1);
  c.digitalRecordLength = 8;
  EXPECT_EQ(Convert(c), RC_BAD_WAVEFORM_PARAMETER);
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(VersionReaders, OneCaptureStoredAsVersion2AndAs3GivesIdenticalFiles) {
  for (int wide : {0, 1}) {
    ScratchDirectory dir;
    VersionCapture c = DemoVersionCapture(300, 2);
    if (wide == 0) {
      c = FourChannelVersionCapture(300);
      c.mathOn = {0, 0, 1, 0};
      c.mathRecordLength = {700, 0, 250, 0};
      c.mathCodes[2] = SineCodes8(250, 2, 50);
    }
    // Byte 608, version 2's wideSamples, lies inside probeFactor[2] of version 3.
    c.probeFactor[2] = std::nextafter(1.0, 2.0);
    ASSERT_EQ(Convert(c, "two.bin"), RC_OK);
    c.version = 3;
    const Bytes third = VersionCaptureBytes(c);
    ASSERT_NE(third[608], 0);
    ASSERT_EQ(ConvertBytes(third, "three.bin"), RC_OK);
    for (const char* suffix : {"_Analog_Trace.csv", "_Math_Trace.csv"}) {
      const std::string two = ReadFileText(std::string("two") + suffix);
      EXPECT_GT(two.size(), 1000u);
      EXPECT_EQ(two, ReadFileText(std::string("three") + suffix)) << suffix;
    }
    EXPECT_EQ(ReadFileText("two_Digital_Trace.csv"), ReadFileText("three_Digital_Trace.csv"));
    EXPECT_EQ(FilesIn(dir), wide != 0 ? 8u : 6u);
  }
}

// Gaps, unread header bytes and bytes 12-39 of every scaled value hold 0xFF:
// the files are those of the zero-filled capture.
TEST_P(BothVersions, UnreadBytesHaveNoEffect) {
  ScratchDirectory dir;
  VersionCapture c = DemoVersionCapture(200, GetParam());
  ASSERT_EQ(Convert(c, "zeros.bin"), RC_OK);
  c.filler = 0xFF;
  ASSERT_EQ(Convert(c, "ones.bin"), RC_OK);
  for (const char* suffix : {"_Analog_Trace.csv", "_Math_Trace.csv", "_Digital_Trace.csv"}) {
    EXPECT_EQ(ReadFileText(std::string("zeros") + suffix), ReadFileText(std::string("ones") + suffix)) << suffix;
  }
}

// Version 3 keeps recordLength at bytes 496-499; 488-491 are unread there.
TEST(VersionReaders, Version3RecordLengthComesFromItsOwnOffset) {
  ScratchDirectory dir;
  VersionCapture c = ScreenOf1400(3, 0);
  Bytes bytes = VersionCaptureBytes(c);
  bytes[489] = 0x04;  // 1024 at 488
  ASSERT_EQ(ConvertBytes(bytes), RC_OK);
  EXPECT_TRUE(ReadFileText("cap_Analog_Trace.csv").starts_with("Record Length,Analog:0\r\n"));
  EXPECT_EQ(RowsOf("cap_Analog_Trace.csv"), "");
}

// Whatever is missing, the file is refused before any block is allocated and
// nothing is written.
void ExpectRefusedWithoutOutput(const Bytes& bytes, const std::string& label) {
  ScratchDirectory dir;
  RecordingSink sink;
  DiagnosticCapture traces;
  EXPECT_EQ(ConvertBytes(bytes), RC_READ_FAILED) << label;
  EXPECT_EQ(sink.Progress(), (std::vector<std::int32_t>{0})) << label;
  EXPECT_EQ(traces.Text(), "") << label;
  EXPECT_EQ(FilesIn(dir), 1u) << label;
}

TEST_P(BothVersions, ShortFilesAreRefused) {
  const Bytes whole = VersionCaptureBytes(DemoVersionCapture(100, GetParam()));
  const std::size_t headerBytes = GetParam() == 2 ? 2048 : 2072;
  for (std::size_t length : {std::size_t{1}, headerBytes - 1, headerBytes, headerBytes + 200, whole.size() - 1}) {
    ExpectRefusedWithoutOutput(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)),
                               std::to_string(length));
  }
}

// Lengths whose blocks no file here can hold, among them a doubled length
// past 32 bits, are refused as short input without a huge allocation.
TEST_P(BothVersions, HugeAnnouncedBlocksAreRefused) {
  VersionCapture analog = ScreenOf1400(GetParam(), 0);
  analog.recordLength = 0x80000000u;
  analog.wideSamples = 1;
  ExpectRefusedWithoutOutput(VersionCaptureBytes(analog), "doubled analog length");
  VersionCapture math;
  math.version = GetParam();
  math.mathOn = {0, 0, 0, 1};
  math.mathRecordLength = {0, 0, 0, 0xFFFFFFFFu};
  ExpectRefusedWithoutOutput(VersionCaptureBytes(math), "math length");
  VersionCapture digital;
  digital.version = GetParam();
  digital.digitalOn = 1;
  digital.lineOn.fill(1);
  digital.digitalRecordLength = 0xFFFFFFFFu;
  ExpectRefusedWithoutOutput(VersionCaptureBytes(digital), "digital length");
}

// Rows that no block backs (a math file padded to the length of a channel
// without samples, time-only digital rows) may number at most one per byte
// of the file.
TEST_P(BothVersions, RowsWithoutSamplesAreBoundedByTheFileSize) {
  const std::uint32_t headerBytes = GetParam() == 2 ? 2048 : 2072;
  VersionCapture math;
  math.version = GetParam();
  math.mathOn = {1, 0, 0, 0};
  math.mathRecordLength = {3, 0, 0, 0};
  math.mathCodes[0] = {128, 128, 128};
  const std::uint32_t mathFileBytes = headerBytes + 3;
  for (std::uint32_t rows : {mathFileBytes + 1, 0xFFFFFFFFu}) {
    math.mathRecordLength[3] = rows;
    ExpectRefusedWithoutOutput(VersionCaptureBytes(math), "math rows " + std::to_string(rows));
  }
  VersionCapture digital;
  digital.version = GetParam();
  digital.digitalOn = 1;
  digital.digitalRecordLength = headerBytes + 1;
  ExpectRefusedWithoutOutput(VersionCaptureBytes(digital), "digital rows");

  ScratchDirectory dir;
  math.mathRecordLength[3] = mathFileBytes;
  digital.digitalRecordLength = headerBytes;
  ASSERT_EQ(Convert(math, "math.bin"), RC_OK);
  ASSERT_EQ(Convert(digital, "digital.bin"), RC_OK);
  const std::string mathRows = RowsOf("math_Math_Trace.csv");
  EXPECT_EQ(std::count(mathRows.begin(), mathRows.end(), '\n'), mathFileBytes);
  EXPECT_TRUE(mathRows.ends_with("\r\n,,\r\n"));
  const std::string digitalRows = RowsOf("digital_Digital_Trace.csv");
  EXPECT_EQ(std::count(digitalRows.begin(), digitalRows.end(), '\n'), headerBytes);
}

}  // namespace
