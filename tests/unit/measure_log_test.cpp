/*
 * Turns measurement logs built in memory into CSV files and checks the result code, the text and
 * the reported progress. Most tests take a log from OneTrace, change the fields they are about and
 * hand it to Convert, which writes the input into a scratch directory, runs the converter and
 * returns all three results as an Outcome. Lines and HeaderOf then cut the text up for comparison.
 * The expected numbers rest on two facts: 16 header lines come before the rows, and records are
 * read in chunks of 256 values. The last two tests call the converter and the header reader
 * directly, for paths and partial results that Convert does not cover.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "loggers/measure_log.h"
#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::ReadFileText;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;

struct Outcome {
  ResultCode code;
  std::string csv;
  std::vector<std::int32_t> progress;
};

// The converter is not handed the sink, so the sink has to exist before the call and stay in scope
// until its progress is read. Input and output names are fixed, so a second call in the same
// directory replaces the files of the first.
Outcome Convert(const ScratchDirectory& dir, const Bytes& bytes) {
  testing_support::WriteFileBytes(dir.File("run.mlg"), bytes);
  RecordingSink sink;
  MeasureLogHeader header;
  InitMeasureLogHeader(header);
  const ResultCode code = ConvertMeasureLog(dir.File("run.mlg").c_str(), header, dir.File("run.csv").c_str());
  return {code, ReadFileText(dir.File("run.csv")), sink.Progress()};
}

Outcome Convert(const ScratchDirectory& dir, const MeasureLog& log) { return Convert(dir, MeasureLogBytes(log)); }

// Splits at line feeds and drops them. An empty text gives no lines; a last line without its line
// feed is left out of the result and fails the expectation below.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line feed";
  return lines;
}

// The 16 header lines with their line feeds. The text must hold at least 16 of them: a failed
// search gives npos, and npos + 1 wraps to 0, which would restart the search at the beginning.
std::string HeaderOf(const std::string& csv) {
  std::size_t end = 0;
  for (int line = 0; line < 16; ++line) end = csv.find('\n', end) + 1;
  return csv.substr(0, end);
}

// One trace (trace 2, Vpp of CH1 in volts), an interval of 500 ms and the
// given values.
MeasureLog OneTrace(std::vector<float> values) {
  MeasureLog log;
  log.modelNumber = "TW-2204";
  log.serialNumber = "SN42";
  log.softwareVersion = "1.2.3";
  log.logIntervalMs = 500;
  log.traceCount = 1;
  // Index 1 is printed as "Trace 2". The count above has to equal the number of flags that are
  // exactly 1, or the header is refused; tests that change one must change the other.
  log.traceEnabled[1] = 1;
  log.traces[1] = {"CH1", "Vpp", "CH1", "", "V"};
  // Taken before the move below, after which the size of `values` is no longer specified.
  log.pointCount = static_cast<std::uint32_t>(values.size());
  log.values = std::move(values);
  return log;
}

// The time column is the record's index times the interval and ignores the start time: record 1 at
// 500 ms gives 0.5 s. Both records fit in one chunk, so progress goes straight from 0 to 100.
TEST(MeasureLog, WorkedExampleGivesEveryLine) {
  ScratchDirectory dir;
  MeasureLog log = OneTrace({1.0f, 2.0f});
  log.fileVersion = 3;
  log.startTime = {2021, 3, 9, 14, 5, 7, 300};
  log.stopTime = {2021, 3, 9, 14, 5, 7, 800};
  const Outcome out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(out.csv,
            "File Type,MSLG\n"
            "File Version,3\n"
            "Model Number,TW-2204\n"
            "Serial Number,SN42\n"
            "Software Version,1.2.3\n"
            "Start Time,2021-03-09 14:05:07.3\n"
            "Stop Time,2021-03-09 14:05:07.8\n"
            "Log Interval,0.5s\n"
            "Number of Points,2\n"
            "Number of Traces,1\n"
            "Trace,Trace 2\n"
            "Log Source,CH1\n"
            "Measure Type,Vpp\n"
            "Measure Source,CH1\n"
            "Unit,V\n"
            "Time,Trace 2 Value\n"
            "+0.000000E+000,+1.000000E+000\n"
            "+5.000000E-001,+2.000000E+000\n");
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 100}));
}

TEST(MeasureLog, TimesAndIntervalUseTheirFormats) {
  struct Case {
    std::array<std::int32_t, 7> start;
    std::uint32_t intervalMs;
    std::string startLine;
    std::string intervalLine;
  };
  // Seconds and milliseconds are printed as one number with one decimal, and rounding does not
  // carry into the minutes: 59 s and 999 ms become 60.0. The year is padded to four characters,
  // sign included, hence 0999 and -005. Seconds of -1 read as unsigned give 4294967295.
  const Case cases[] = {
      {{2021, 3, 9, 14, 5, 7, 300}, 1500, "Start Time,2021-03-09 14:05:07.3", "Log Interval,1.5s"},
      {{999, 12, 31, 0, 0, 0, 0}, 500, "Start Time,0999-12-31 00:00:00.0", "Log Interval,0.5s"},
      {{2021, 1, 2, 3, 4, 59, 999}, 0, "Start Time,2021-01-02 03:04:60.0", "Log Interval,0.0s"},
      // The clock is signed, the seconds and milliseconds are not.
      {{-5, 1, 1, 0, 0, -1, 0}, 4294967295u, "Start Time,-005-01-01 00:00:4294967295.0",
       "Log Interval,4294967.3s"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    MeasureLog log = OneTrace({});
    log.startTime = c.start;
    log.logIntervalMs = c.intervalMs;
    const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[5], c.startLine);
    EXPECT_EQ(lines[7], c.intervalLine);
  }
}

// Progress still ends at 100 although there is no chunk to report it.
TEST(MeasureLog, NoRecordsGivesTheHeaderLinesOnly) {
  ScratchDirectory dir;
  const Outcome out = Convert(dir, OneTrace({}));
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(Lines(out.csv).size(), 16u);
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 100}));
}

// With one trace a chunk holds 256 records, so the first ends at 256 of 300, which is 85.3 and
// reported as 85. Record 256 is the first of the second chunk, at 256 * 0.5 s = 128 s; its time
// shows that the index runs on across chunks.
TEST(MeasureLog, ThreeHundredRecordsInTwoChunksReportEachNewPercent) {
  ScratchDirectory dir;
  std::vector<float> values;
  for (int r = 0; r < 300; ++r) values.push_back(static_cast<float>(r));
  const Outcome out = Convert(dir, OneTrace(values));
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 85, 100}));
  const std::vector<std::string> lines = Lines(out.csv);
  ASSERT_EQ(lines.size(), 316u);
  EXPECT_EQ(lines[16 + 256], "+1.280000E+002,+2.560000E+002");  // first record of the second chunk
  EXPECT_EQ(lines.back(), "+1.495000E+002,+2.990000E+002");
}

TEST(MeasureLog, ValuesGoToTheEnabledTracesInOrder) {
  ScratchDirectory dir;
  MeasureLog log;
  log.logIntervalMs = 1000;
  log.traceCount = 2;
  log.traceEnabled[1] = 1;
  log.traceEnabled[4] = 1;
  log.traces[1] = {"CH1", "Vpp", "CH1", "", "V"};
  log.traces[4] = {"CH2", "Delay", "CH1", "CH2", "s"};
  log.traces[0] = {"XX", "Unused", "XX", "XX", "X"};  // texts of disabled traces stay out
  log.pointCount = 2;
  // Values are stored record by record, one for each enabled trace: 1.5 and -0.00025 belong to
  // record 0, 3 and 4 to record 1. Disabled traces take no place in between.
  log.values = {1.5f, -0.00025f, 3.0f, 4.0f};
  const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[10], "Trace,Trace 2,Trace 5");
  EXPECT_EQ(lines[11], "Log Source,CH1,CH2");
  EXPECT_EQ(lines[12], "Measure Type,Vpp,Delay");
  EXPECT_EQ(lines[13], "Measure Source,CH1,CH1-CH2");
  EXPECT_EQ(lines[14], "Unit,V,s");
  EXPECT_EQ(lines[15], "Time,Trace 2 Value,Trace 5 Value");
  EXPECT_EQ(lines[16], "+0.000000E+000,+1.500000E+000,-2.500000E-004");
  EXPECT_EQ(lines[17], "+1.000000E+000,+3.000000E+000,+4.000000E+000");
}

// Each text here is as long as its field, 32 characters for the log's own texts and 8 or 16 for
// those of a trace, which leaves no room for a NUL. The field's width alone has to end the text.
TEST(MeasureLog, TextsThatFillTheirFieldsEndThere) {
  ScratchDirectory dir;
  MeasureLog log = OneTrace({});
  log.modelNumber = std::string(32, 'M');
  log.serialNumber = std::string(32, 'S');
  log.softwareVersion = std::string(32, 'V');
  // Every neighbouring field is filled too, so a text read past its field shows.
  for (MeasureLogTrace& trace : log.traces) {
    trace = {"LLLLLLLL", "TTTTTTTTTTTTTTTT", "11111111", "22222222", "UUUUUUUU"};
  }
  // Set after the loop, which would otherwise overwrite it. This is the only enabled trace, so the
  // filler texts must not appear in any line.
  log.traces[1] = {"CH1CH2CH", "Duty Cycle+Width", "CH3CH4CH", "ABCDEFGH", "mVmVmVmV"};
  const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[2], "Model Number," + std::string(32, 'M'));
  EXPECT_EQ(lines[3], "Serial Number," + std::string(32, 'S'));
  EXPECT_EQ(lines[4], "Software Version," + std::string(32, 'V'));
  EXPECT_EQ(lines[11], "Log Source,CH1CH2CH");
  EXPECT_EQ(lines[12], "Measure Type,Duty Cycle+Width");
  EXPECT_EQ(lines[13], "Measure Source,CH3CH4CH-ABCDEFGH");
  EXPECT_EQ(lines[14], "Unit,mVmVmVmV");
}

TEST(MeasureLog, LateRecordsKeepRisingTimes) {
  // Index times interval passes the 32-bit range at the second record.
  ScratchDirectory dir;
  MeasureLog log = OneTrace({0.0f, 0.0f, 0.0f});
  // Record 2 lies at 2 * 4294967295 = 8589934590 ms. A 32-bit product would wrap to 4294967294 and
  // print the same time as record 1.
  log.logIntervalMs = 4294967295u;
  const std::vector<std::string> lines = Lines(Convert(dir, log).csv);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[17].substr(0, 14), "+4.294967E+006");
  EXPECT_EQ(lines[18].substr(0, 14), "+8.589935E+006");
}

// The failures of the converter and the output each leaves behind.
TEST(MeasureLog, FailuresLeaveTheirOutput) {
  // At one value per record, 600 records make chunks of 256, 256 and 88.
  std::vector<float> many(600, 1.0f);
  const Bytes full = MeasureLogBytes(OneTrace(many));
  const std::string header = HeaderOf(Convert(ScratchDirectory(), full).csv);

  struct Case {
    const char* name;
    Bytes bytes;
    ResultCode code;
    std::size_t rows;  // after the header lines; npos: no output file
  };
  MeasureLog contradicting = OneTrace({1.0f});
  contradicting.traceCount = 3;
  contradicting.traceEnabled[3] = 1;
  MeasureLog wrongMagic = OneTrace({1.0f});
  wrongMagic.magic = "MSLX";
  MeasureLog magicWithoutNul = OneTrace({1.0f});
  // The X stands where the NUL after the four letters belongs, so the magic is compared over five
  // bytes.
  magicWithoutNul.magic = "MSLGX";
  MeasureLog flagTwo = OneTrace({1.0f});
  flagTwo.traceEnabled[1] = 2;  // not 1, so it does not count
  const std::size_t empty = std::string::npos;
  // Records start at byte 2000 and take 4 bytes each here. Cut after 520 records, the file holds
  // two whole chunks and 8 records of the third; a chunk that comes up short writes no rows, so
  // 512 remain. Cut after 100, not even the first chunk is whole. At 1000 bytes the header is
  // complete, so its lines are written before the first read fails.
  const Case cases[] = {
      {"traceCount 3 with two flags", MeasureLogBytes(contradicting), RC_BAD_WAVEFORM_PARAMETER, empty},
      {"flag 2 counted as off", MeasureLogBytes(flagTwo), RC_BAD_WAVEFORM_PARAMETER, empty},
      {"wrong magic", MeasureLogBytes(wrongMagic), RC_UNKNOWN_FILE, empty},
      {"magic without NUL", MeasureLogBytes(magicWithoutNul), RC_UNKNOWN_FILE, empty},
      {"header cut short", Bytes(full.begin(), full.begin() + 815), RC_READ_FAILED, empty},
      {"records cut in the third chunk", Bytes(full.begin(), full.begin() + 2000 + 4 * 520), RC_READ_FAILED, 512},
      {"records cut in the first chunk", Bytes(full.begin(), full.begin() + 2000 + 4 * 100), RC_READ_FAILED, 0},
      {"file ends before the records", Bytes(full.begin(), full.begin() + 1000), RC_READ_FAILED, 0},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    const Outcome out = Convert(dir, c.bytes);
    EXPECT_EQ(out.code, c.code) << c.name;
    // A refused header opens no output.
    EXPECT_EQ(std::filesystem::exists(dir.File("run.csv")), c.rows != empty) << c.name;
    if (c.rows == empty) {
      EXPECT_TRUE(out.progress.empty()) << c.name;
      continue;
    }
    // The line count is asserted first because HeaderOf needs all 16 lines. They match those of
    // the uncut file, since the number of points comes from the header and not from the file's
    // size.
    const std::vector<std::string> lines = Lines(out.csv);
    ASSERT_EQ(lines.size(), 16 + c.rows) << c.name;
    EXPECT_EQ(HeaderOf(out.csv), header) << c.name;
  }
}

// A count of 0 agrees with flags that are all off, so the header itself is accepted and the output
// opened. Only records without any values are refused, before progress starts; with no records
// either, the conversion succeeds.
TEST(MeasureLog, NoTracesWithRecordsIsRefusedAfterTheHeaderLines) {
  ScratchDirectory dir;
  MeasureLog log = OneTrace({});
  log.traceCount = 0;
  log.traceEnabled = {};
  log.pointCount = 5;
  Outcome out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_BAD_WAVEFORM_PARAMETER);
  EXPECT_EQ(Lines(out.csv).size(), 16u);
  EXPECT_TRUE(out.progress.empty());

  log.pointCount = 0;
  out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_OK);
  EXPECT_EQ(Lines(out.csv).size(), 16u);
  EXPECT_EQ(out.progress, (std::vector<std::int32_t>{0, 100}));
}

// The stated count is not held against the file's size beforehand. The first chunk of 32 records
// is written, and the second read finds only 8 of the 40 and fails.
TEST(MeasureLog, HugePointCountInAShortFileFailsAtTheFirstRead) {
  ScratchDirectory dir;
  MeasureLog log = DemoMeasureLog(8, 40);
  log.pointCount = 0xFFFFFFFFu;
  const Outcome out = Convert(dir, log);
  EXPECT_EQ(out.code, RC_READ_FAILED);
  const std::vector<std::string> lines = Lines(out.csv);
  EXPECT_EQ(lines.size(), 16u + 32u);  // one whole chunk of 32 records of 8 traces
  EXPECT_EQ(lines[8], "Number of Points,4294967295");
}

TEST(MeasureLog, MissingPathsAndFilesThatCannotBeOpened) {
  ScratchDirectory dir;
  MeasureLogHeader header;
  InitMeasureLogHeader(header);
  EXPECT_EQ(ConvertMeasureLog(nullptr, header, dir.File("a.csv").c_str()), RC_PATH_ERROR);
  EXPECT_EQ(ConvertMeasureLog(dir.File("a.mlg").c_str(), header, nullptr), RC_PATH_ERROR);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.csv")));

  // An input that cannot be opened opens no output.
  EXPECT_EQ(ConvertMeasureLog(dir.File("missing.mlg").c_str(), header, dir.File("b.csv").c_str()), RC_OPEN_FAILED);
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.csv")));

  // The input is valid here, so the code comes from the output, whose folder does not exist.
  testing_support::WriteFileBytes(dir.File("run.mlg"), MeasureLogBytes(OneTrace({1.0f})));
  EXPECT_EQ(ConvertMeasureLog(dir.File("run.mlg").c_str(), header, dir.File("no-such-folder/c.csv").c_str()),
            RC_OPEN_FAILED);
}

TEST(MeasureLog, ReadHeaderFillsTheRecordOnlyWhenAccepted) {
  ScratchDirectory dir;
  MeasureLog log = OneTrace({});
  log.fileVersion = 7;
  // Nine records are stated and none stored: reading the header does not look at the records.
  log.pointCount = 9;
  testing_support::WriteFileBytes(dir.File("run.mlg"), MeasureLogBytes(log));
  std::FILE* in = std::fopen(dir.File("run.mlg").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  MeasureLogHeader header;
  InitMeasureLogHeader(header);
  EXPECT_EQ(ReadMeasureLogHeader(in, header), RC_OK);
  std::fclose(in);
  EXPECT_EQ(header.fileVersion, 7);
  EXPECT_EQ(header.pointCount, 9u);
  EXPECT_EQ(header.traceEnabled[1], 1);
  EXPECT_STREQ(header.measureType[1], "Vpp");

  // Stays at its initial values through both failures. The second file states version 7 but has a
  // count of 2 against one flag, so a version of 0 at the end shows that nothing was copied before
  // the check.
  MeasureLogHeader untouched;
  InitMeasureLogHeader(untouched);
  EXPECT_EQ(ReadMeasureLogHeader(nullptr, untouched), RC_OPEN_FAILED);
  log.traceCount = 2;
  testing_support::WriteFileBytes(dir.File("bad.mlg"), MeasureLogBytes(log));
  in = std::fopen(dir.File("bad.mlg").c_str(), "rb");
  EXPECT_EQ(ReadMeasureLogHeader(in, untouched), RC_BAD_WAVEFORM_PARAMETER);
  std::fclose(in);
  EXPECT_EQ(untouched.fileVersion, 0);
}

}  // namespace
