// The marked layout, end to end: captures built in code, converted through
// the dispatcher, checked in the trace files.
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "samples.h"
#include "test_support.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

namespace {

using testing_support::CrLfLines;
using testing_support::ReadFileText;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;

ResultCode ConvertBytes(const Bytes& bytes) {
  testing_support::WriteFileBytes("cap.bin", bytes);
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  return ConvertWaveform(options, "cap.bin");
}

ResultCode Convert(const MarkedCapture& capture) { return ConvertBytes(MarkedCaptureBytes(capture)); }

std::size_t FilesIn(const ScratchDirectory& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

// Lines of a file, without their "\r\n".
std::vector<std::string> LinesOf(const std::string& file) {
  const std::string text = ReadFileText(file);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Line `index` of a file, or "(none)" when the file has no such line.
std::string LineOf(const std::string& file, std::size_t index) {
  const std::vector<std::string> lines = LinesOf(file);
  return index < lines.size() ? lines[index] : "(none)";
}

// CH1 at 1000 mV per division and position 220, 1 us per division, centre 0,
// three codes.
MarkedCapture ThreePoints() {
  MarkedCapture c;
  c.recordLength = 3;
  c.channelOn = {1, 0, 0, 0};
  c.scaleMillivolts[0] = 1000.0f;
  c.positionCode[0] = 220;
  c.horizontalScaleMicroseconds = 1.0f;
  c.horizontalCentreMicroseconds = 0.0f;
  c.channelCodes[0] = {0x80, 0x99, 0x67};
  return c;
}

TEST(MarkedReader, ThreePointFileGivesTheWritersAnalogFile) {
  ScratchDirectory dir;
  const Bytes bytes = MarkedCaptureBytes(ThreePoints());
  ASSERT_EQ(bytes.size(), 5235u);
  ASSERT_EQ(ConvertBytes(bytes), RC_OK);
  EXPECT_EQ(ReadFileText("cap_Analog_Trace.csv"),
            CrLfLines({"Record Length,Analog:3", "Sample Rate,+2.142857E+005", "Vertical Scale,CH1:+1.000000E+000",
                       "Vertical Offset,CH1:+0.000000E+000", "Horizontal Scale,+1.000000E-006", "Second,Volt",
                       "-7.000000E-006,+0.000000E+000", "-2.333333E-006,+1.000000E+000",
                       "+2.333333E-006,-1.000000E+000"}));
  EXPECT_EQ(FilesIn(dir), 2u);
}

// 1000 points over 14 divisions of 500 us: the point count comes out a hair
// below 1000, so the record starts one interval before the left edge.
TEST(MarkedReader, PointCountTruncatedBelowTheRecordStartsOneIntervalEarlier) {
  ScratchDirectory dir;
  MarkedCapture c = ThreePoints();
  c.horizontalScaleMicroseconds = 500.0f;
  c.recordLength = 1000;
  c.channelCodes[0] = Bytes(1000, 128);
  ASSERT_EQ(Convert(c), RC_OK);
  const std::vector<std::string> lines = LinesOf("cap_Analog_Trace.csv");
  ASSERT_EQ(lines.size(), 1006u);
  EXPECT_EQ(lines[1], "Sample Rate,+1.428571E+005");
  EXPECT_EQ(lines[4], "Horizontal Scale,+5.000000E-004");
  EXPECT_EQ(lines[6], "-3.507000E-003,+0.000000E+000");
}

TEST(MarkedReader, PositionCodesOffsetTheVoltages) {
  ScratchDirectory dir;
  MarkedCapture c = ThreePoints();
  c.channelOn = {1, 0, 1, 0};
  c.positionCode = {170, 220, 245, 220};
  c.scaleMillivolts = {1000.0f, 1000.0f, 500.0f, 1000.0f};
  c.channelCodes[2] = {128, 128, 153};
  ASSERT_EQ(Convert(c), RC_OK);
  const std::vector<std::string> lines = LinesOf("cap_Analog_Trace.csv");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[2], "Vertical Scale,CH1:+1.000000E+000 CH3:+5.000000E-001");
  EXPECT_EQ(lines[3], "Vertical Offset,CH1:+1.000000E+000 CH3:-2.500000E-001");
  EXPECT_EQ(lines[6], "-7.000000E-006,-1.000000E+000,+2.500000E-001");
  EXPECT_EQ(lines[8], "+2.333333E-006,-2.000000E+000,+7.500000E-001");
}

// The distance from the zero position is taken wide: no 32-bit overflow.
TEST(MarkedReader, ExtremePositionCodeGivesItsExactOffset) {
  ScratchDirectory dir;
  MarkedCapture c = ThreePoints();
  c.positionCode[0] = std::numeric_limits<std::int32_t>::min();
  ASSERT_EQ(Convert(c), RC_OK);
  EXPECT_EQ(LineOf("cap_Analog_Trace.csv", 3), "Vertical Offset,CH1:+4.294968E+007");
}

// A channel is on when the first byte of its slot is 1 (the other three are
// not read); a line when its byte is 1; the digital group when its flag is
// anything but 0. Nothing on, nothing written: the parameters are wrong.
TEST(MarkedReader, EnableRules) {
  struct Case {
    std::uint8_t ch1;
    std::uint8_t ch2;
    std::int32_t digitalFlag;
    std::uint8_t lineByte;
    const char* analogColumns;  // nullptr: no analog file
    const char* digitalColumns;
  };
  const Case cases[] = {
      {1, 2, 0, 1, "Second,Volt", nullptr},
      {2, 0, 5, 1, nullptr, "Second,D3"},
      {0, 1, -1, 2, "Second,Volt", "Second"},
      {0, 0, 0, 1, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    ScratchDirectory dir;
    MarkedCapture c = ThreePoints();
    c.channelOn = {k.ch1, k.ch2, 0, 0};
    c.channelCodes[1] = c.channelCodes[0];
    c.digitalFlag = k.digitalFlag;
    c.digitalRecordLength = 3;
    c.lineOn[3] = k.lineByte;
    c.lineBits[3] = {0x05};
    Bytes bytes = MarkedCaptureBytes(c);
    for (std::size_t at : {257u, 258u, 259u, 261u, 262u, 263u}) bytes[at] = 0xFF;
    const bool nothingOn = k.analogColumns == nullptr && k.digitalColumns == nullptr;
    ASSERT_EQ(ConvertBytes(bytes), nothingOn ? RC_BAD_WAVEFORM_PARAMETER : RC_OK);
    std::size_t outputs = 0;
    if (k.analogColumns != nullptr) {
      ++outputs;
      EXPECT_EQ(LineOf("cap_Analog_Trace.csv", 5), k.analogColumns);
    }
    if (k.digitalColumns != nullptr) {
      ++outputs;
      EXPECT_EQ(LineOf("cap_Digital_Trace.csv", 3), k.digitalColumns);
    }
    EXPECT_EQ(FilesIn(dir), 1 + outputs) << int{k.ch1} << int{k.ch2} << k.digitalFlag;
  }
}

// 14 digital samples over 14 divisions of 1 us: 1 us apart from the left
// edge; 9 samples take 2 bytes, and the next line's block follows them.
TEST(MarkedReader, DigitalLinesAndTheirBlocks) {
  ScratchDirectory dir;
  MarkedCapture c;
  c.digitalFlag = 1;
  c.digitalRecordLength = 14;
  c.horizontalCentreMicroseconds = 3.0f;
  c.lineOn[0] = c.lineOn[2] = 1;
  c.lineBits[0] = {0x01, 0x20};
  c.lineBits[2] = {0x80, 0x00};
  ASSERT_EQ(Convert(c), RC_OK);
  std::vector<std::string> lines = LinesOf("cap_Digital_Trace.csv");
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"Record Length,Digital:14", "Sample Rate,+1.000000E+006",
                                      "Horizontal Scale, 0.000001000", "Second,D0,D2"}));
  EXPECT_EQ(lines[4], "-0.00000400000,1,0");
  EXPECT_EQ(lines[11], " 0.00000300000,0,1");
  EXPECT_EQ(lines[17], " 0.00000900000,1,0");

  c.digitalRecordLength = 9;
  c.lineBits[0] = {0x00, 0x01};
  c.lineBits[2] = {0x02, 0x00};
  ASSERT_EQ(Convert(c), RC_OK);
  lines = LinesOf("cap_Digital_Trace.csv");
  ASSERT_EQ(lines.size(), 18u + 13u);
  EXPECT_EQ(lines[18], "Record Length,Digital:9");
  EXPECT_EQ(lines[23].substr(14), ",0,1");
  EXPECT_EQ(lines[30].substr(14), ",1,0");
}

// A scale of 0 makes the rates infinite: the intervals are 0 and every row
// has the same time; an empty record gives no rate at all and no rows.
TEST(MarkedReader, ZeroHorizontalScaleHasNoTimeBase) {
  ScratchDirectory dir;
  MarkedCapture c = ThreePoints();
  c.horizontalScaleMicroseconds = 0.0f;
  c.horizontalCentreMicroseconds = 2.0f;
  c.digitalFlag = 1;
  c.digitalRecordLength = 2;
  ASSERT_EQ(Convert(c), RC_OK);
  const std::vector<std::string> analog = LinesOf("cap_Analog_Trace.csv");
  ASSERT_EQ(analog.size(), 9u);
  EXPECT_EQ(analog[1], "Sample Rate,    +INF");
  EXPECT_EQ(std::vector<std::string>(analog.begin() + 6, analog.end()),
            (std::vector<std::string>{"+0.000000E+000,+0.000000E+000", "+0.000000E+000,+1.000000E+000",
                                      "+0.000000E+000,-1.000000E+000"}));
  EXPECT_EQ(LinesOf("cap_Digital_Trace.csv"),
            (std::vector<std::string>{"Record Length,Digital:2", "Sample Rate,    +INF", "Horizontal Scale, 0.000000000",
                                      "Second", " 0.00000200000", " 0.00000200000"}));

  c.digitalRecordLength = 0;
  c.recordLength = 0;
  c.channelCodes[0] = {};
  ASSERT_EQ(Convert(c), RC_OK);
  EXPECT_EQ(LinesOf("cap_Analog_Trace.csv").size(), 15u);
  EXPECT_EQ(LinesOf("cap_Digital_Trace.csv").size(), 10u);
}

void ExpectRefusedWithoutOutput(const Bytes& bytes, const std::string& label) {
  ScratchDirectory dir;
  RecordingSink sink;
  EXPECT_EQ(ConvertBytes(bytes), RC_READ_FAILED) << label;
  EXPECT_EQ(sink.Progress(), (std::vector<std::int32_t>{0})) << label;
  EXPECT_EQ(FilesIn(dir), 1u) << label;
}

TEST(MarkedReader, ShortFilesAndImpossibleCountsAreRefused) {
  MarkedCapture c = ThreePoints();
  c.digitalFlag = 1;
  c.digitalRecordLength = 9;
  c.lineOn[1] = 1;
  c.lineBits[1] = {0xAA, 0x01};
  const Bytes whole = MarkedCaptureBytes(c);
  for (std::size_t length : {std::size_t{40}, std::size_t{5231}, std::size_t{5232}, whole.size() - 1}) {
    ExpectRefusedWithoutOutput(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)),
                               std::to_string(length));
  }

  MarkedCapture negative = ThreePoints();
  negative.recordLength = -1;
  negative.channelCodes[0] = {};
  ExpectRefusedWithoutOutput(MarkedCaptureBytes(negative), "negative analog count");
  MarkedCapture lines;
  lines.digitalFlag = 1;
  lines.digitalRecordLength = -8;
  ExpectRefusedWithoutOutput(MarkedCaptureBytes(lines), "negative digital count without lines");
  lines.lineOn[0] = 1;
  ExpectRefusedWithoutOutput(MarkedCaptureBytes(lines), "negative digital count");
  // Time-only rows: at most one per byte of the file.
  lines.lineOn[0] = 0;
  lines.digitalRecordLength = 5233;
  ExpectRefusedWithoutOutput(MarkedCaptureBytes(lines), "rows past the file's size");
  ScratchDirectory dir;
  lines.digitalRecordLength = 5232;
  EXPECT_EQ(Convert(lines), RC_OK);
}

}  // namespace
