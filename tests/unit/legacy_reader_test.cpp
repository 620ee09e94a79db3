#include <gtest/gtest.h>

#include "samples.h"
#include "test_support.h"
#include "waveform/waveform.h"

namespace {

using testing_support::CrLfLines;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;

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
  c.channelCodes[0] = Bytes(14000, 128);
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
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
}

}  // namespace
