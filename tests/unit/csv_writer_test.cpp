// The writer of the trace files, fed with records built in code.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "waveform/csv_writer.h"

namespace {

using testing_support::CrLfLines;
using testing_support::ReadFileText;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;

// Only the name matters: the writer never needs this file to exist. The folder and extension are
// dropped, and the output lands in the current directory as run1_..._Trace.csv, which is why the
// tests create a ScratchDirectory first.
constexpr const char* kInput = "/captures/run1.bin";

// Codes are centred on 128 with 25 to a division, so at 1 V per division code 153 becomes (153 -
// 128) / 25 = +1 V and code 103 becomes -1 V.
void EnableAnalog(DecodedWaveform& w, int channel, const std::vector<std::uint8_t>& codes) {
  AnalogChannel& c = w.analog.channels[channel];
  c.enabled = true;
  c.scaleShown = c.voltsPerDivision = 1.0;
  c.codesPerDivision = 25;
  c.samples.assign(codes.begin(), codes.end());
}

// The marked capture of three points: 1 us/div, 14 divisions, CH1 at 1 V/div.
DecodedWaveform MarkedThreePoints() {
  DecodedWaveform w;
  w.layout = LAYOUT_MARKED;
  w.analog.recordLength = 3;
  w.analog.sampleRateShown = 3.0 / (14 * 1e-6);
  w.analog.sampleInterval = 1.0 / w.analog.sampleRateShown;
  w.analog.firstTime = -7e-6;
  w.analog.horizontalScale = 1e-6;
  EnableAnalog(w, 0, {128, 153, 103});
  return w;
}

// The record is passed by mutable reference because writing can empty its sample vectors. A test
// that writes twice therefore builds a second record.
ResultCode Write(DecodedWaveform& w) {
  ConversionOptions options;
  return WriteWaveformCsv(w, options, kInput);
}

TEST(CsvWriter, MarkedAnalogFileOfThreePoints) {
  ScratchDirectory dir;
  DecodedWaveform w = MarkedThreePoints();
  ASSERT_EQ(Write(w), RC_OK);
  // The interval is 14 us / 3 = 4.666667 us, so the times run -7, -2.333333 and +2.333333 us.
  // Codes 128, 153 and 103 give 0, +1 and -1 V.
  EXPECT_EQ(ReadFileText("run1_Analog_Trace.csv"),
            CrLfLines({"Record Length,Analog:3", "Sample Rate,+2.142857E+005", "Vertical Scale,CH1:+1.000000E+000",
                       "Vertical Offset,CH1:+0.000000E+000", "Horizontal Scale,+1.000000E-006", "Second,Volt",
                       "-7.000000E-006,+0.000000E+000", "-2.333333E-006,+1.000000E+000",
                       "+2.333333E-006,-1.000000E+000"}));
  EXPECT_FALSE(std::filesystem::exists("run1_Digital_Trace.csv"));
}

TEST(CsvWriter, VersionDigitalFileWithTwoLines) {
  ScratchDirectory dir;
  DecodedWaveform w;
  w.layout = LAYOUT_V2;
  w.digital.present = true;
  w.digital.recordLength = 10;
  w.digital.sampleRateShown = 1000000;
  w.digital.horizontalScale = 1e-6;
  w.digital.sampleInterval = 1e-6;
  // Bits are read from the lowest upwards, eight rows to a byte. D0's 0x05 sets rows 0 and 2 and
  // its 0x02 sets row 9; D3's 0xF0 sets rows 4 to 7 and its 0x01 sets row 8.
  w.digital.lines[0] = {true, {0x05, 0x02}};
  w.digital.lines[3] = {true, {0xF0, 0x01}};
  ASSERT_EQ(Write(w), RC_OK);
  std::vector<std::string> lines = {"Record Length,Digital:10", "Sample Rate,1000000.0",
                                    "Horizontal Scale, 0.000001000", "Second,D0,D3"};
  const char* bits[] = {"1,0", "0,0", "1,0", "0,0", "0,1", "0,1", "0,1", "0,1", "0,1", "1,0"};
  // The row number is a single digit of microseconds, so this way of building the time holds only
  // below ten rows: row 3 gives 0.00000300000.
  for (int r = 0; r < 10; ++r) lines.push_back(" 0.00000" + std::to_string(r) + "00000," + bits[r]);
  EXPECT_EQ(ReadFileText("run1_Digital_Trace.csv"), CrLfLines(lines));
}

// F4 is off but its length still counts: rows 5 and 6 hold empty cells only.
TEST(CsvWriter, MathFunctionsRowsFollowTheLongestChannel) {
  ScratchDirectory dir;
  DecodedWaveform w;
  w.layout = LAYOUT_V2;
  w.math.style = MATH_FUNCTIONS;
  w.math.firstTime = -5e-3;
  w.math.codesPerDivision = 25;
  w.math.channels[0] = {true, 3, 1e-3, 1, 0, 1, 0, {128, 153, 103}};
  // Each enabled function has its own time column, stepped by its own interval from the shared
  // first time: F2 goes -5, -4.5, -4 ms and so on. Its last code, 153, gives 25 / 25 * 2 = +2.
  w.math.channels[1] = {true, 5, 0.5e-3, 2, 0, 2, 0, {128, 128, 128, 128, 153}};
  w.math.channels[3] = {false, 7, 1e-3, 0, 0, 0, 0, {}};
  ASSERT_EQ(Write(w), RC_OK);
  EXPECT_EQ(ReadFileText("run1_Math_Trace.csv"),
            CrLfLines({"Record Length,F1:3 F2:5", "Sample Interval,F1:1.000000E-003 F2:5.000000E-004",
                       "Vertical Scale,F1:+1.000000E+000 F2:+2.000000E+000",
                       "Vertical Offset,F1:+0.000000E+000 F2:+0.000000E+000", "Horizontal Scale,+0.000000E+000",
                       "Second,F1,Second,F2,",
                       "-5.000000E-003,+0.000000E+000,-5.000000E-003,+0.000000E+000,",
                       "-4.000000E-003,+1.000000E+000,-4.500000E-003,+0.000000E+000,",
                       "-3.000000E-003,-1.000000E+000,-4.000000E-003,+0.000000E+000,",
                       ",,-3.500000E-003,+0.000000E+000,", ",,-3.000000E-003,+2.000000E+000,", ",,,,", ",,,,"}));
}

// With CH1 off, the blank that separates channel entries still stands before CH2, the first one
// listed. The column heading Second,Volt has no such blank. The test pins both, as readers of the
// file may depend on the exact text.
TEST(CsvWriter, OnlyChannelTwoLeavesABlankAfterTheComma) {
  ScratchDirectory dir;
  DecodedWaveform w = MarkedThreePoints();
  w.layout = LAYOUT_V2;
  w.analog.channels[1] = w.analog.channels[0];
  w.analog.channels[0] = {};
  ASSERT_EQ(Write(w), RC_OK);
  const std::string text = ReadFileText("run1_Analog_Trace.csv");
  EXPECT_NE(text.find("\r\nVertical Scale, CH2:+1.000000E+000\r\nVertical Offset, CH2:+0.000000E+000\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nSecond,Volt\r\n"), std::string::npos);
}

// Code 0 gives -128 / 25 * 0.123456789 = -0.63209875968, which as a double would print as
// -6.320988E-001. The nearest float is about -0.63209873, just under the rounding point, so the
// last digit must be 7.
TEST(CsvWriter, VoltageIsPrintedFromItsSinglePrecisionValue) {
  ScratchDirectory dir;
  DecodedWaveform w = MarkedThreePoints();
  w.analog.recordLength = 1;
  w.analog.channels[0].voltsPerDivision = 0.123456789;
  w.analog.channels[0].samples = {0};
  ASSERT_EQ(Write(w), RC_OK);
  EXPECT_NE(ReadFileText("run1_Analog_Trace.csv").find(",-6.320987E-001\r\n"), std::string::npos);
}

// Channels converted alike share one table of cells; channels that differ in
// any value, down to the sign of a zero offset, keep their own.
TEST(CsvWriter, OnlyChannelsConvertedAlikeShareTheirCells) {
  ScratchDirectory dir;
  DecodedWaveform w = MarkedThreePoints();
  w.layout = LAYOUT_V2;
  w.analog.recordLength = 2;
  for (int k = 0; k < 4; ++k) EnableAnalog(w, k, {128, 153});
  w.analog.channels[1].voltsPerDivision = 2.0;
  // Code 128 makes 0 * -1 = -0: less +0 it stays -0, less -0 it becomes +0.
  w.analog.channels[2].voltsPerDivision = w.analog.channels[3].voltsPerDivision = -1.0;
  // -0.0 == 0.0 is true in C++, so comparing offsets with == would take CH3 and CH4 for alike and
  // give them the same cells.
  w.analog.channels[3].offsetVolts = -0.0;
  ASSERT_EQ(Write(w), RC_OK);
  const std::string text = ReadFileText("run1_Analog_Trace.csv");
  // This row of code 128 is the one that tells CH3 from CH4, by the sign of zero. In the row of
  // code 153 both read -1, and there only CH1 and CH2 differ.
  EXPECT_NE(text.find(",+0.000000E+000,+0.000000E+000,-0.000000E+000,+0.000000E+000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",+1.000000E+000,+2.000000E+000,-1.000000E+000,-1.000000E+000\r\n"), std::string::npos) << text;
}

// Progress after each write of 100000 rows, and every row in the file.
TEST(CsvWriter, RowsGoOutInChunksWithProgressPerWrite) {
  struct Case {
    std::int32_t rows;
    std::vector<std::int32_t> progress;
  };
  // The expected values are the percentages posted, one for each write: 250000 rows go out as
  // 100000, 100000 and 50000. A file of no rows or a single row posts nothing, and the last value
  // is 99, not 100.
  const Case cases[] = {{0, {}}, {1, {}}, {100, {99}}, {199999, {49, 99}}, {250000, {38, 79, 99}}};
  for (const Case& c : cases) {
    // Directory and sink are made anew for each case, since output is appended to an existing file
    // and the sink gathers all the progress it hears. The sink must exist before Write, which is
    // not handed it.
    ScratchDirectory dir;
    RecordingSink sink;
    DecodedWaveform w;
    w.layout = LAYOUT_LEGACY;
    w.analog.recordLength = c.rows;
    w.analog.sampleInterval = 1e-6;
    EnableAnalog(w, 0, std::vector<std::uint8_t>(static_cast<std::size_t>(c.rows), 128));
    ASSERT_EQ(Write(w), RC_OK);
    const std::string text = ReadFileText("run1_Analog_Trace.csv");
    // Six header lines come before the rows, and they are written even when there are no rows.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6 + c.rows) << c.rows;
    EXPECT_EQ(sink.Progress(), c.progress) << c.rows;
  }
}

// Both files have 100 rows, and one of that length alone posts 99. The second file reaches the
// same percentage, which is not posted again, so a single 99 is expected for the call.
TEST(CsvWriter, LastPercentIsSharedByTheFilesOfOneCall) {
  ScratchDirectory dir;
  RecordingSink sink;
  DecodedWaveform w = MarkedThreePoints();
  w.analog.recordLength = 100;
  w.analog.channels[0].samples.assign(100, 128);
  w.digital.present = true;
  w.digital.recordLength = 100;
  ASSERT_EQ(Write(w), RC_OK);
  EXPECT_EQ(sink.Progress(), (std::vector<std::int32_t>{99}));
}

TEST(CsvWriter, ASecondConversionAppendsToTheFiles) {
  ScratchDirectory dir;
  DecodedWaveform first = MarkedThreePoints();
  ASSERT_EQ(Write(first), RC_OK);
  const std::string once = ReadFileText("run1_Analog_Trace.csv");
  DecodedWaveform second = MarkedThreePoints();
  ASSERT_EQ(Write(second), RC_OK);
  // The header is appended again along with the rows, so the file holds two complete outputs one
  // after the other.
  EXPECT_EQ(ReadFileText("run1_Analog_Trace.csv"), once + once);
}

TEST(CsvWriter, UnopenableDigitalFileStopsAfterACompleteAnalogFile) {
  ScratchDirectory dir;
  // A directory under the output's name makes opening the file fail, whatever rights the test runs
  // with.
  std::filesystem::create_directory("run1_Digital_Trace.csv");
  DecodedWaveform w = MarkedThreePoints();
  w.layout = LAYOUT_LEGACY;
  w.digital.present = true;
  w.digital.recordLength = 8;
  w.digital.lines[0] = {true, {0xFF}};
  w.math.channels[0] = {true, 1, 1e-6, 1, 0, 1, 0, {128}};
  w.math.codesPerDivision = 25;
  EXPECT_EQ(Write(w), RC_WRITE_FAILED);
  const std::string analog = ReadFileText("run1_Analog_Trace.csv");
  // Six header lines and three rows show that the analog file was finished before the digital one
  // was tried. The math file comes after the digital one, so it must not appear.
  EXPECT_EQ(std::count(analog.begin(), analog.end(), '\n'), 9);
  EXPECT_TRUE(analog.ends_with("\r\n 0.00000233333,-1.000000E+000\r\n"));
  EXPECT_FALSE(std::filesystem::exists("run1_Math_Trace.csv"));
  // The samples are released on the failing path too, including those of the math channel that was
  // never written.
  EXPECT_TRUE(w.digital.lines[0].bits.empty());
  EXPECT_TRUE(w.math.channels[0].samples.empty());
}

TEST(CsvWriter, BaseNameComesFromTheInputPath) {
  ScratchDirectory dir;
  DecodedWaveform w = MarkedThreePoints();
  ConversionOptions options;
  // Dots in both the folder and the file name check that only the last extension of the last path
  // part is cut: wave.2013.bin gives wave.2013. After the call, options.baseName holds the full
  // name of the output file.
  const std::string input = std::string("data.2013") + platform::kFolderSeparator + "wave.2013.bin";
  ASSERT_EQ(WriteWaveformCsv(w, options, input.c_str()), RC_OK);
  EXPECT_TRUE(std::filesystem::exists("wave.2013_Analog_Trace.csv"));
  EXPECT_EQ(options.baseName, "wave.2013_Analog_Trace.csv");
}

}  // namespace
