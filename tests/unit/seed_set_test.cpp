// The fuzzers' seed files: each converts cleanly, fits the fuzzers' input
// size, and together they reach every waveform layout and both loggers.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "samples.h"
#include "test_support.h"
#include "waveform/decoded_waveform.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

namespace {

using testing_support::ScratchDirectory;

// scripts/fuzz.sh hands the fuzzers inputs of at most 32 KiB.
constexpr std::size_t kFuzzMaxLength = 32768;

// Filled by NoteLayout, which is passed as a plain function and has no other way to hand its
// findings to the test.
std::set<WaveformLayout> g_layoutsRead;

// Stands where a writer of the decoded waveform would go. It writes no file and returns RC_OK, so
// a failure seen by the test comes from the reading.
ResultCode NoteLayout(DecodedWaveform& waveform, ConversionOptions&, const char*) {
  g_layoutsRead.insert(waveform.layout);
  return RC_OK;
}

TEST(SeedSamples, EveryFileConvertsAndTogetherTheyReachEveryReader) {
  ScratchDirectory scratch;
  // The set outlives the test, so a repeated run in one process would otherwise start with the
  // layouts of the run before.
  g_layoutsRead.clear();
  int measureLogs = 0;
  int sampleLogs = 0;
  for (const SampleFile& file : SeedSamples()) {
    SCOPED_TRACE(file.name);
    EXPECT_LE(file.bytes.size(), kFuzzMaxLength);
    const std::string input = scratch.File(file.name);
    testing_support::WriteFileBytes(input, file.bytes);
    // Every seed name needs a dot: without one rfind gives npos and substr throws.
    const std::string extension = file.name.substr(file.name.rfind('.'));
    ResultCode code;
    if (extension == ".mlg") {
      MeasureLogHeader header;
      InitMeasureLogHeader(header);
      code = ConvertMeasureLog(input.c_str(), header, scratch.File("out.csv").c_str());
      ++measureLogs;
    } else if (extension == ".slg") {
      SampleLogHeader header;
      InitSampleLogHeader(header);
      code = ConvertSampleLog(input.c_str(), header, scratch.File("out.csv").c_str());
      ++sampleLogs;
    } else {
      // A seed of an unknown kind ends the test here instead of being read as a waveform.
      ASSERT_EQ(extension, ".bin");
      ConversionOptions options;
      options.horizontalHalfDivisions = 7;
      options.codesPerDivision = 25;
      code = ConvertWaveformWith(options, input.c_str(), NoteLayout);
    }
    EXPECT_EQ(code, RC_OK);
  }
  // The sets must be equal, so a missing layout fails and so does one not listed here.
  EXPECT_EQ(g_layoutsRead, (std::set<WaveformLayout>{LAYOUT_LEGACY, LAYOUT_V2, LAYOUT_V3, LAYOUT_MARKED}));
  EXPECT_GT(measureLogs, 0);
  EXPECT_GT(sampleLogs, 0);
}

}  // namespace
