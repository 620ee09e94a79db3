/*
 * Writes sample logs built in memory to disk, runs ConvertSampleLog on them and checks the result
 * code, the CSV and the progress reports. The conversion tests change a few fields of WorkedLog
 * and hand it to Convert, which leaves run.slg and run.csv in the test's scratch directory and
 * returns an Outcome. Lines then splits the CSV, whose rows start at index kHeaderLines. A row's
 * time is its sample index over the sample rate, and its value is (code - centre code) * step -
 * offset. The last test calls InitSampleLogHeader alone, with no file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "loggers/sample_log.h"
#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::ReadFileText;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;

// Filled after a failed conversion too, so a test can check which rows and reports came before the
// error.
struct Outcome {
  ResultCode code;
  std::string csv;
  std::vector<std::int32_t> progress;
};

Outcome Convert(const ScratchDirectory& dir, const Bytes& bytes) {
  testing_support::WriteFileBytes(dir.File("run.slg"), bytes);
  // The sink is not passed to the converter, so it has to exist before the call to catch the
  // progress reports.
  RecordingSink sink;
  SampleLogHeader header;
  InitSampleLogHeader(header);
  const ResultCode code = ConvertSampleLog(dir.File("run.slg").c_str(), header, dir.File("run.csv").c_str());
  return {code, ReadFileText(dir.File("run.csv")), sink.Progress()};
}

Outcome Convert(const ScratchDirectory& dir, const SampleLog& log) { return Convert(dir, SampleLogBytes(log)); }

// Splits at line feeds and fails the test if text follows the last one, so a row cut off midway
// cannot pass unseen. Empty text gives no lines and no failure.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line feed";
  return lines;
}

// Thirteen lines of settings and the column headings. More channels widen these lines but add
// none, so the first row is at index 14 for one channel or several.
constexpr std::size_t kHeaderLines = 14;

// Channel 1 of the worked row: centre code 128, 0.04 per code, offset 0.5.
SampleLog WorkedLog() {
  SampleLog log;
  log.modelNumber = "TW-2204";
  log.serialNumber = "SN42";
  log.softwareVersion = "1.2.3";
  log.startTime = {2021, 3, 9, 14, 5, 7, 300};
  log.sampleRate = 1000;
  log.pointCount = 3;
  log.channelCount = 1;
  // With this channel code 0 gives (0 - 128) * 0.04 - 0.5 = -5.62, and code 153 gives 25 * 0.04 -
  // 0.5 = 0.5.
  log.channels[0] = {1, 2.0, 0.5, 0.04, 128, "V"};
  log.frameCount = 1;
  // The first index 2000 at rate 1000 puts the first row at 2 s. The block holds one code for each
  // of the 3 samples.
  log.frames.push_back({2000, 3, {Bytes{128, 0, 153}}});
  return log;
}

// Takes one block per enabled channel, in channel order; channels that are off have none.
SampleLogFrame Frame(std::uint32_t first, std::uint32_t count, std::vector<Bytes> blocks) {
  return {first, count, std::move(blocks)};
}

TEST(SampleLog, WorkedRowAndEveryHeaderLine) {
  ScratchDirectory dir;
  const Outcome out = Convert(dir, WorkedLog());
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(out.csv,
            "File Type,Sample logger\n"
            "File Version,1\n"
            "Model Number,TW-2204\n"
            "Serial Number,SN42\n"
            "Software Version,1.2.3\n"
            "Start Time,2021-03-09 14:05:07.3\n"
            "Sample Interval,1.000000E-003\n"
            "Number of Points,3\n"
            "Number of channels,1\n"
            "Source,CH1\n"
            "Vertical Scale,+2.000000E+000\n"
            "Vertical Offset,+5.000000E-001\n"
            "Vertical Units,V\n"
            "Time,CH1 Value\n"
            "+2.000000E+000,-5.000000E-001\n"
            "+2.001000E+000,-5.620000E+000\n"
            "+2.002000E+000,+5.000000E-001\n");
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 100}));
}

TEST(SampleLog, NoFramesGivesTheHeaderLinesOnly) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  // frameCount is set apart from the frames vector, which still holds one frame here: the count in
  // the header decides how many are converted.
  log.frameCount = 0;
  const Outcome out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(Lines(out.csv).size(), kHeaderLines);
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 100}));
}

TEST(SampleLog, FramesGiveTheirValidSamplesAtTheirOwnTimes) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  // Only the last code differs, so the row at index 2499 proves that the capped frame is read to
  // its very end.
  Bytes codes(2500, 128);
  codes[2499] = 153;
  log.frames = {Frame(0, 3000, {codes}),        // above 2500: taken as 2500
                Frame(2500, 0, {Bytes(2500, 1)}),  // no rows
                Frame(10000, 2, {Bytes{153, 128}})};  // times jump with the index
  log.frameCount = 3;
  const Outcome out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_OK);
  const std::vector<std::string> lines = Lines(out.csv);
  // The frame with count 0 adds no row: 2500 from the first and 2 from the third.
  ASSERT_EQ(lines.size(), kHeaderLines + 2500 + 2);
  EXPECT_EQ(lines[kHeaderLines], "+0.000000E+000,-5.000000E-001");
  EXPECT_EQ(lines[kHeaderLines + 2499], "+2.499000E+000,+5.000000E-001");
  EXPECT_EQ(lines[kHeaderLines + 2500], "+1.000000E+001,+5.000000E-001");
  EXPECT_EQ(lines[kHeaderLines + 2501], "+1.000100E+001,-5.000000E-001");
}

TEST(SampleLog, EachBlockUsesItsEnabledChannel) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  log.channelCount = 2;
  log.channels[0] = {1, 1.0, 0.0, 0.5, 100, "V"};
  // Channel 2 is off and its odd numbers must show up nowhere. The second block belongs to CH3, so
  // code 50 there gives 50 * 0.01 + 1 = 1.5.
  log.channels[1] = {0, 9.0, 9.0, 9.0, 9, "X"};
  log.channels[2] = {1, 0.25, -1.0, 0.01, 0, "A"};
  log.frames = {Frame(0, 2, {Bytes{104, 100}, Bytes{50, 0}})};
  const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
  ASSERT_EQ(lines.size(), kHeaderLines + 2);
  EXPECT_EQ(lines[8], "Number of channels,2");
  EXPECT_EQ(lines[9], "Source,CH1,CH3");
  EXPECT_EQ(lines[10], "Vertical Scale,+1.000000E+000,+2.500000E-001");
  EXPECT_EQ(lines[11], "Vertical Offset,+0.000000E+000,-1.000000E+000");
  EXPECT_EQ(lines[12], "Vertical Units,V,A");
  EXPECT_EQ(lines[13], "Time,CH1 Value,CH3 Value");
  EXPECT_EQ(lines[14], "+0.000000E+000,+2.000000E+000,+1.500000E+000");
  EXPECT_EQ(lines[15], "+1.000000E-003,+0.000000E+000,+1.000000E+000");
}

TEST(SampleLog, TextsThatFillTheirFieldsEndThere) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  // 32 characters leave no room for a terminating zero, so the reader has to stop at the field's
  // width. The units do the same with 8 characters.
  log.modelNumber = std::string(32, 'M');
  log.serialNumber = std::string(32, 'S');
  log.softwareVersion = std::string(32, 'V');
  log.channels[0].verticalUnits = "mVmVmVmV";
  log.channels[1].verticalUnits = "XXXXXXXX";  // the bytes after channel 1's units
  const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
  ASSERT_GE(lines.size(), kHeaderLines);
  EXPECT_EQ(lines[2], "Model Number," + std::string(32, 'M'));
  EXPECT_EQ(lines[3], "Serial Number," + std::string(32, 'S'));
  EXPECT_EQ(lines[4], "Software Version," + std::string(32, 'V'));
  EXPECT_EQ(lines[12], "Vertical Units,mVmVmVmV");
}

TEST(SampleLog, ZeroRatePrintsWhatTheArithmeticGives) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  log.sampleRate = 0;
  // The index starts at 1 because 1 / 0 is infinity, while 0 / 0 would be NaN. Both texts are
  // padded to the format's width of 8.
  log.frames = {Frame(1, 1, {Bytes{128}})};
  const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
  ASSERT_EQ(lines.size(), kHeaderLines + 1);
  EXPECT_EQ(lines[6], "Sample Interval,     INF");
  EXPECT_EQ(lines[14], "    +INF,-5.000000E-001");
}

TEST(SampleLog, ExtremeCentreCodeAndLateIndexStayExact) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  // Code 0 less INT_MIN is 2147483648, one more than a 32-bit int holds, so the difference must be
  // taken in a wider type.
  log.channels[0] = {1, 1.0, 0.0, 1.0, INT_MIN, "V"};
  log.sampleRate = 1;
  log.frameCount = 2;
  // The second frame's stored first index has wrapped past 2^32 already.
  log.frames = {Frame(0xFFFFFFFFu, 2, {Bytes{0, 0}}), Frame(1, 1, {Bytes{0}})};
  const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
  ASSERT_EQ(lines.size(), kHeaderLines + 3);
  EXPECT_EQ(lines[14], "+4.294967E+009,+2.147484E+009");
  EXPECT_EQ(lines[15], "+0.000000E+000,+2.147484E+009");  // index 2^32 wraps to 0
  EXPECT_EQ(lines[16], "+1.000000E+000,+2.147484E+009");  // and the next frame goes on from there
}

TEST(SampleLog, ChunksOf409FramesReportProgressAndKeepWholeChunksOnAShortRead) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  log.frameCount = 410;
  log.frames.clear();
  // One sample per frame makes the number of rows equal the number of frames converted.
  for (std::uint32_t f = 0; f < 410; ++f) log.frames.push_back(Frame(f, 1, {Bytes{128}}));
  const Bytes full = SampleLogBytes(log);
  Outcome out = Convert(dir, full);
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(Lines(out.csv).size(), kHeaderLines + 410);
  // 409 of 410 frames is 99.76 percent, reported as 99.
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 99, 100}));

  // One missing byte spoils only the second chunk, which holds frame 410 alone. The 409 rows
  // before it stay in the file, yet 99 is not reported, so that report does not come before the
  // second chunk has been read.
  out = Convert(dir, Bytes(full.begin(), full.end() - 1));
  EXPECT_EQ(out.code, RC_READ_FAILED);
  EXPECT_EQ(Lines(out.csv).size(), kHeaderLines + 409);
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0}));
}

// The failures of the converter and the output each leaves behind.
TEST(SampleLog, FailuresLeaveTheirOutput) {
  struct Case {
    const char* name;
    Bytes bytes;
    ResultCode code;
    bool headerLines;  // else no output file
  };
  SampleLog contradicting = WorkedLog();
  contradicting.channels[1].enabled = 1;
  contradicting.channelCount = 3;
  SampleLog enabledTwo = WorkedLog();
  // Only the value 1 counts as enabled, so this header claims one channel and has none.
  enabledTwo.channels[0].enabled = 2;
  SampleLog wrongMagic = WorkedLog();
  wrongMagic.magic = "SPLX";
  SampleLog beyondEnd = WorkedLog();
  beyondEnd.dataOffset = 1 << 20;
  Bytes beyondEndBytes = SampleLogBytes(beyondEnd);
  // The header takes 1664 bytes, so here it is read whole and its lines are written before the
  // search for data fails. One byte less, as in the case cut to 1663, leaves no output.
  beyondEndBytes.resize(1664);
  SampleLog negativeOffset = WorkedLog();
  negativeOffset.dataOffset = -4;
  SampleLog hugeCount = DemoSampleLog(4, 3);
  // The file ends within the first chunk, so not even the frames that are present give rows.
  hugeCount.frameCount = 0xFFFFFFFFu;
  const Bytes worked = SampleLogBytes(WorkedLog());
  const Case cases[] = {
      {"channelCount 3 with two enabled", SampleLogBytes(contradicting), RC_BAD_WAVEFORM_PARAMETER, false},
      {"enabled 2 counted as off", SampleLogBytes(enabledTwo), RC_BAD_WAVEFORM_PARAMETER, false},
      {"wrong magic", SampleLogBytes(wrongMagic), RC_UNKNOWN_FILE, false},
      {"header cut short", Bytes(worked.begin(), worked.begin() + 1663), RC_READ_FAILED, false},
      {"dataOffset beyond the end", beyondEndBytes, RC_READ_FAILED, true},
      {"negative dataOffset", SampleLogBytes(negativeOffset), RC_READ_FAILED, false},
      {"frame cut short", Bytes(worked.begin(), worked.end() - 100), RC_READ_FAILED, true},
      {"frame count far beyond the file", SampleLogBytes(hugeCount), RC_READ_FAILED, true},
  };
  for (const Case& c : cases) {
    // Each case needs its own directory, or a run.csv left by an earlier one would upset the check
    // for an output file.
    ScratchDirectory dir;
    const Outcome out = Convert(dir, c.bytes);
    EXPECT_EQ(out.code, c.code) << c.name;
    // A refused header opens no output.
    ASSERT_EQ(std::filesystem::exists(dir.File("run.csv")), c.headerLines) << c.name;
    if (c.headerLines) {
      EXPECT_EQ(Lines(out.csv).size(), kHeaderLines) << c.name;
    }
  }
}

// Without channels the frames hold nothing to convert, so frameCount decides: 4 is refused before
// any progress report, 0 succeeds with the usual 0 and 100.
TEST(SampleLog, NoChannelsWithFramesIsRefusedAfterTheHeaderLines) {
  ScratchDirectory dir;
  SampleLog log = WorkedLog();
  log.channelCount = 0;
  log.channels[0].enabled = 0;
  log.frameCount = 4;
  Outcome out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_BAD_WAVEFORM_PARAMETER);
  EXPECT_EQ(Lines(out.csv).size(), kHeaderLines);
  EXPECT_TRUE(out.progress.empty());

  log.frameCount = 0;
  out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 100}));
}

// Within a channel only the enabled flag is shown to be reset: codeStep keeps its old value. The
// rate becomes 1 rather than 0, and the carried words get preset values, 8 for the last one set
// here.
TEST(SampleLog, InitClearsTheRecordButTheDescriptors) {
  SampleLogHeader header;
  header.fileVersion = 5;
  header.sampleRate = 7;
  header.carriedWords[7] = 3;
  header.channels[2].enabled = 1;
  header.channels[2].codeStep = 0.5;
  InitSampleLogHeader(header);
  EXPECT_EQ(header.fileVersion, 0);
  EXPECT_EQ(header.sampleRate, 1.0);
  EXPECT_EQ(header.carriedWords[7], 8);
  EXPECT_EQ(header.channels[2].enabled, 0);
  EXPECT_EQ(header.channels[2].codeStep, 0.5);
}

}  // namespace
