/*
 * Checks how legacy captures become CSV traces, comparing exact text, result codes and the files
 * left behind. A test typically takes the capture from WorkedExample, changes a few fields, turns
 * it into bytes with LegacyCaptureBytes, writes those as the input and runs ConvertWaveform on it;
 * AnalogText bundles the last steps and returns the analog CSV. Inputs and outputs with relative
 * names land in the scratch directory, so a ScratchDirectory must be alive before anything is
 * written or converted.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "samples.h"
#include "test_support.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

namespace {

using testing_support::CrLfLines;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;

// Both values enter the expected numbers: 7 divisions left of centre at 1 us each put the first
// time at -7 us, and 25 codes span one vertical division.
ConversionOptions JobOptions() {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  return options;
}

// The worked example: CH1 only, 0.5 V/div times probe 10, offset 0.2 V times
// 10, 1 us/div, 1 GS/s, 14000 points, first code 153.
LegacyCapture WorkedExample() {
  LegacyCapture c;
  c.channelOn = {1, 0, 0, 0};
  c.scaleValue[0] = 0.5;
  c.probeFactor[0] = 10;
  c.offsetValue[0] = 0.2;
  c.horizontalScale = 1;
  c.horizontalScaleMagnitude = 6;
  c.sampleRate = 1;
  c.sampleRateMagnitude = 11;
  c.recordLength = 14000;
  // Code 128 is the zero level, so these points read 0 V before the offset is taken off.
  c.channelCodes[0] = Bytes(14000, 128);
  // 153 is 25 codes above 128, one division of 0.5 * 10 = 5 V; less the offset of 0.2 * 10 = 2 V,
  // the first row shows 3 V.
  c.channelCodes[0][0] = 153;
  return c;
}

TEST(LegacyReader, WorkedExampleGivesTheDocumentedHeaderAndFirstRow) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes(dir.File("run1.bin"), LegacyCaptureBytes(WorkedExample()));
  ConversionOptions options = JobOptions();
  ASSERT_EQ(ConvertWaveform(options, dir.File("run1.bin").c_str()), RC_OK);
  const std::string text = ReadFileText(dir.File("run1_Analog_Trace.csv"));
  const std::string expectedStart = CrLfLines({"Record Length,Analog:14000", "Sample Rate,1.0",
                                               "Vertical Scale,CH1:+5.000000E+000",
                                               "Vertical Offset,CH1:+2.000000E+000",
                                               "Horizontal Scale,+1.000000E-006", "Second,Volt",
                                               "-0.00000700000,+3.000000E+000"});
  // Only the start is compared, since 13999 more rows follow the first.
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
}

// Returns the analog CSV, but the conversion also writes the digital CSV when that group is on,
// which callers read by name afterwards.
std::string AnalogText(const LegacyCapture& capture) {
  testing_support::WriteFileBytes("cap.bin", LegacyCaptureBytes(capture));
  ConversionOptions options = JobOptions();
  EXPECT_EQ(ConvertWaveform(options, "cap.bin"), RC_OK);
  return ReadFileText("cap_Analog_Trace.csv");
}

// The header shows the magnitude-scaled value; the rows use the stored one.
TEST(LegacyReader, HeaderScalesByMagnitudeWhileRowsUseTheStoredValue) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  c.scaleValue[0] = 500;
  c.scaleMagnitude[0] = 5;
  c.probeFactor[0] = 1;
  c.offsetValue[0] = 0;
  c.recordLength = 1;
  c.channelCodes[0] = {129};
  const std::string text = AnalogText(c);
  EXPECT_NE(text.find("Vertical Scale,CH1:+5.000000E-007\r\n"), std::string::npos);
  EXPECT_NE(text.find(",+2.000000E+001\r\n"), std::string::npos);  // 1 code of 25 per 500
}

TEST(LegacyReader, StoredZeroRateGivesTimeZeroOnEveryRow) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  c.sampleRate = 0;
  c.recordLength = 3;
  c.channelCodes[0] = {128, 128, 128};
  const std::string text = AnalogText(c);
  // Code 128 less the 2 V offset gives -2 V, and a time of zero carries a space where the minus
  // sign would stand.
  EXPECT_TRUE(text.ends_with(CrLfLines({" 0.00000000000,-2.000000E+000", " 0.00000000000,-2.000000E+000",
                                        " 0.00000000000,-2.000000E+000"})));
  EXPECT_NE(text.find("Sample Rate,0.0\r\n"), std::string::npos);
}

// A stored rate whose magnitude is out of range scales to 0: the zero-rate case.
TEST(LegacyReader, RateScalingToZeroIsTheZeroRateCase) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  c.sampleRateMagnitude = 14;
  c.recordLength = 1;
  c.channelCodes[0] = {128};
  EXPECT_TRUE(AnalogText(c).ends_with(" 0.00000000000,-2.000000E+000\r\n"));
}

TEST(LegacyReader, DigitalZeroRateBorrowsTheAnalogFirstTime) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  c.digitalOn = 1;
  c.lineOn[2] = 1;
  c.digitalRecordLength = 2;
  c.digitalSampleRate = 0;
  // Points are packed from the lowest bit up: 0x02 gives 0 for the first row and 1 for the second.
  c.lineBits[2] = {0x02};
  // Called for the digital file it leaves behind; the analog text is not needed. With no rate to
  // step by, both digital rows repeat the analog start of -7 us.
  AnalogText(c);
  EXPECT_EQ(ReadFileText("cap_Digital_Trace.csv"),
            CrLfLines({"Record Length,Digital:2", "Sample Rate,0.0", "Horizontal Scale,+1.000000E-006", "Second,D2",
                       "-0.00000700000,0", "-0.00000700000,1"}));
}

TEST(LegacyReader, RecordLongerThanTheScreenStartsBeforeItsLeftEdge) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  c.recordLength = 14002;  // two points more than the screen's 14000
  c.channelCodes[0] = Bytes(14002, 128);
  const std::string text = AnalogText(c);
  // Both extra points go before the left edge rather than one on either side: -7 us less 2 * 1 ns
  // is -7.002 us.
  EXPECT_NE(text.find("\r\nSecond,Volt\r\n-0.00000700200,"), std::string::npos);
}

TEST(LegacyReader, EnableWordsCountOnlyWhenOne) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  c.channelOn = {-1, 2, 0, 0};  // (a first word of 2 would select layout version 2)
  c.digitalOn = 2;
  // Lines that are on do not count by themselves, because the digital group's own enable word is
  // 2.
  c.lineOn.fill(1);
  c.mathOn = -1;
  testing_support::WriteFileBytes("cap.bin", LegacyCaptureBytes(c));
  ConversionOptions options = JobOptions();
  // Nothing enabled, nothing written: no capture of the legacy layout.
  EXPECT_EQ(ConvertWaveform(options, "cap.bin"), RC_UNKNOWN_FILE);
  // The one entry is the input itself, so no output was left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(LegacyReader, EmptyGroupsKeepTheirHeaders) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  c.recordLength = 0;
  c.channelCodes[0] = {};
  c.digitalOn = 1;
  // No line is on, so the digital rows hold a time alone, stepping by 1 ns from -7 us.
  c.digitalRecordLength = 3;
  c.digitalSampleRateMagnitude = 11;
  EXPECT_EQ(AnalogText(c), CrLfLines({"Record Length,Analog:0", "Sample Rate,1.0", "Vertical Scale,CH1:+5.000000E+000",
                                      "Vertical Offset,CH1:+2.000000E+000", "Horizontal Scale,+1.000000E-006",
                                      "Second,Volt"}));
  const std::string digital = ReadFileText("cap_Digital_Trace.csv");
  EXPECT_TRUE(digital.ends_with("\r\nSecond\r\n-0.00000700000\r\n-0.00000699900\r\n-0.00000699800\r\n"));
}

// A file shorter than its header, or than the blocks the header announces, is
// refused before anything is allocated or written.
TEST(LegacyReader, ShortFilesAreRefusedWithoutOutput) {
  LegacyCapture c = WorkedExample();
  c.mathOn = 1;
  c.mathRecordLength = 10;
  c.mathCodes = Bytes(10, 128);
  const Bytes whole = LegacyCaptureBytes(c);
  // The cuts fall at nothing, inside the header, one byte short of it, right after it, after the
  // analog block with the math block absent, and one byte before the end.
  for (std::size_t length : {std::size_t{0}, std::size_t{37}, std::size_t{2047}, std::size_t{2048},
                             std::size_t{2048 + 14000}, whole.size() - 1}) {
    ScratchDirectory dir;
    testing_support::RecordingSink sink;
    testing_support::WriteFileBytes("cap.bin", Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
    ConversionOptions options = JobOptions();
    EXPECT_EQ(ConvertWaveform(options, "cap.bin"), RC_READ_FAILED) << length;
    // The starting 0 is the sole progress posted, so the refusal comes before any rows are
    // reported.
    EXPECT_EQ(sink.Progress(), (std::vector<std::int32_t>{0})) << length;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << length;
  }
}

TEST(LegacyReader, HugeAnnouncedBlocksAreRefusedAsShortInput) {
  ScratchDirectory dir;
  LegacyCapture c = WorkedExample();
  // The analog block alone now claims 4294967295 bytes, and the digital lines push the total past
  // 32 bits; a sum that wrapped could look small enough to fit.
  c.recordLength = 0xFFFFFFFF;
  c.digitalOn = 1;
  c.lineOn.fill(1);
  c.digitalRecordLength = 0xFFFFFFFF;
  testing_support::WriteFileBytes("cap.bin", LegacyCaptureBytes(c));
  ConversionOptions options = JobOptions();
  EXPECT_EQ(ConvertWaveform(options, "cap.bin"), RC_READ_FAILED);
}

// Time-only digital rows are not backed by any block: a small file may not
// ask for more of them than it has bytes.
TEST(LegacyReader, DigitalGroupWithoutLinesCannotAskForMoreRowsThanBytes) {
  ScratchDirectory dir;
  LegacyCapture c;
  c.digitalOn = 1;
  c.digitalRecordLength = 0xFFFFFFFF;
  testing_support::WriteFileBytes("cap.bin", LegacyCaptureBytes(c));
  ConversionOptions options = JobOptions();
  EXPECT_EQ(ConvertWaveform(options, "cap.bin"), RC_READ_FAILED);
  EXPECT_FALSE(std::filesystem::exists("cap_Digital_Trace.csv"));
  // The accepting side of the limit: 2048 rows do not exceed the file's size in bytes, so the same
  // capture converts.
  c.digitalRecordLength = 2048;
  testing_support::WriteFileBytes("cap.bin", LegacyCaptureBytes(c));
  EXPECT_EQ(ConvertWaveform(options, "cap.bin"), RC_OK);
}

}  // namespace
