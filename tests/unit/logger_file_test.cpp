#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "loggers/logger_file.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "samples.h"
#include "cli_runner.h"
#include "test_support.h"

namespace {

using testing_support::ReadFileText;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;

// Runs the shared writer over `inputBytes` with the given layout; every unit
// becomes the row "u<index>\n", with `padding` dots before the line feed.
ResultCode WriteUnitsTo(const ScratchDirectory& dir, const Bytes& inputBytes, const LoggerCsvLayout& layout,
                        const std::string& output, std::size_t padding = 0) {
  const std::string dots(padding, '.');
  testing_support::WriteFileBytes(dir.File("in.bin"), inputBytes);
  std::FILE* in = std::fopen(dir.File("in.bin").c_str(), "rb");
  std::FILE* out = std::fopen(output.c_str(), "wb");
  const ResultCode code = WriteLoggerCsv(
      out, in, layout, [](TextBuffer& text) { TextBufferAppend(text, "head\n"); },
      [&](const std::uint8_t*, std::uint32_t count, std::uint64_t first, TextBuffer& text) {
        for (std::uint64_t u = first; u < first + count; ++u) {
          TextBufferAppend(text, "u");
          AppendIntText(text, static_cast<std::int64_t>(u));
          TextBufferAppend(text, dots.c_str());
          TextBufferAppend(text, "\n");
        }
      });
  std::fclose(in);
  std::fclose(out);
  return code;
}

ResultCode WriteUnits(const ScratchDirectory& dir, const Bytes& inputBytes, const LoggerCsvLayout& layout,
                      std::string& csv, std::size_t padding = 0) {
  const ResultCode code = WriteUnitsTo(dir, inputBytes, layout, dir.File("out.csv"), padding);
  csv = ReadFileText(dir.File("out.csv"));
  return code;
}

TEST(LoggerCsv, ChunkTextThatFillsTheBufferIsAnOverflowAfterEarlierChunks) {
  // Chunks "u0\nu1\nu2\nu3\n" (12 characters, fit with their terminator),
  // "u4\n".."u7\n" likewise, then "u8\nu9\nu10\nu11\n" (14, no room for the
  // terminator): overflow. A known bound on a unit's text changes nothing
  // when a chunk could outgrow the buffer: the chunk is built whole.
  for (const std::uint64_t bound : {0, 4}) {
    ScratchDirectory dir;
    LoggerCsvLayout layout;
    layout.rawCapacity = 4;  // four one-byte units per chunk
    layout.textCapacity = 14;
    layout.unitCount = 12;
    layout.unitBytes = 1;
    layout.unitTextBound = bound;
    std::string csv;
    EXPECT_EQ(WriteUnits(dir, Bytes(12, 0), layout, csv), RC_MEMORY_OVERFLOW) << bound;
    EXPECT_EQ(csv, "head\nu0\nu1\nu2\nu3\nu4\nu5\nu6\nu7\n") << bound;
  }
}

// Units whose text may take 300000 characters (and takes 250000) go out six
// to a piece of 2 MiB, two pieces to a chunk of 10: the same bytes and
// progress as whole chunks, also when the input ends short; on a full disk
// the first piece fails and no progress follows.
TEST(LoggerCsv, ChunksSentInPiecesWriteWhatWholeChunksWrite) {
  struct Outcome {
    ResultCode code;
    std::string csv;
    std::vector<std::int32_t> progress;
  };
  const auto run = [](std::uint64_t bound, std::size_t inputBytes, const char* output) {
    ScratchDirectory dir;
    LoggerCsvLayout layout;
    layout.rawCapacity = 10;
    layout.textCapacity = 32u << 20;
    layout.unitCount = 25;
    layout.unitBytes = 1;
    layout.unitTextBound = bound;
    RecordingSink sink;
    std::string csv;
    constexpr std::size_t kPadding = 250000;
    const ResultCode code = output == nullptr ? WriteUnits(dir, Bytes(inputBytes, 0), layout, csv, kPadding)
                                              : WriteUnitsTo(dir, Bytes(inputBytes, 0), layout, output, kPadding);
    return Outcome{code, csv, sink.Progress()};
  };
  for (const std::size_t inputBytes : {25, 24}) {
    const Outcome whole = run(0, inputBytes, nullptr);
    const Outcome pieces = run(300000, inputBytes, nullptr);
    EXPECT_EQ(whole.code, inputBytes == 25 ? RC_OK : RC_READ_FAILED);
    EXPECT_EQ(pieces.code, whole.code);
    EXPECT_EQ(pieces.csv, whole.csv);
    EXPECT_EQ(pieces.progress, whole.progress);
  }
#ifdef __linux__
  const Outcome full = run(300000, 25, "/dev/full");
  EXPECT_EQ(full.code, RC_WRITE_FAILED);
  EXPECT_EQ(full.progress, (std::vector<std::int32_t>{0}));
#endif
}

// A row is built in place while a whole row's room is left, and aside and cut
// at the capacity once it is not; either way the buffer holds what appending
// the row would have stored.
TEST(LoggerCsv, RowsBuiltInPlaceOrAsideStoreTheSameText) {
  const std::string row = "+1.500000E+000,+2.500000E-004\n";
  const auto build = [&](char* at) {
    std::memcpy(at, row.data(), row.size());
    return at + row.size();
  };
  for (const std::uint32_t capacity : {std::uint32_t{kLoggerRowChars * 2}, std::uint32_t{kLoggerRowChars + 40}}) {
    TextBuffer built;
    TextBuffer appended;
    TextBufferCreate(built, capacity);
    TextBufferCreate(appended, capacity);
    for (int k = 0; k < 40; ++k) {
      AppendRow(built, build);
      TextBufferAppendN(appended, row.data(), static_cast<std::uint32_t>(row.size()));
    }
    EXPECT_EQ(std::string(built.data, built.length), std::string(appended.data, appended.length)) << capacity;
    EXPECT_EQ(built.length, capacity);
    EXPECT_EQ(built.used, appended.used);
    EXPECT_TRUE(TextBufferOverflowed(built));
    TextBufferFree(built);
    TextBufferFree(appended);
  }
}

TEST(LoggerCsv, ProgressKeepsRisingPastTheThirtyTwoBitRange) {
  // 9 million one-byte units in chunks of 1 MiB: the last chunk starts at
  // 8388608, whose permille numerator passes 2^32.
  ScratchDirectory dir;
  LoggerCsvLayout layout;
  layout.rawCapacity = 1 << 20;
  layout.textCapacity = 64;
  layout.unitCount = 9000000;
  layout.unitBytes = 1;
  testing_support::WriteFileBytes(dir.File("in.bin"), Bytes(9000000, 0));
  std::FILE* in = std::fopen(dir.File("in.bin").c_str(), "rb");
  std::FILE* out = std::fopen(dir.File("out.csv").c_str(), "wb");
  RecordingSink sink;
  EXPECT_EQ(WriteLoggerCsv(out, in, layout, [](TextBuffer&) {},
                           [](const std::uint8_t*, std::uint32_t, std::uint64_t, TextBuffer&) {}),
            RC_OK);
  std::fclose(in);
  std::fclose(out);
  EXPECT_EQ(sink.Progress(), (std::vector<std::int32_t>{0, 11, 23, 34, 46, 58, 69, 81, 93, 100}));
}

TEST(LoggerCsv, WithoutFilesNothingIsWritten) {
  LoggerCsvLayout layout;
  EXPECT_EQ(WriteLoggerCsv(nullptr, nullptr, layout, [](TextBuffer&) {},
                           [](const std::uint8_t*, std::uint32_t, std::uint64_t, TextBuffer&) {}),
            RC_OPEN_FAILED);
}

void PutWord(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Headers of random bytes with the right magic, half of them with counts that
// agree with their flags: every file gets a code, none hangs or reads past a
// buffer (the sanitizer builds check the latter).
TEST(LoggerFiles, RandomHeadersGetACode) {
  ScratchDirectory dir;
  std::mt19937 random(20240611);
  for (int round = 0; round < 60; ++round) {
    const bool measure = round % 2 == 0;
    Bytes bytes(std::uniform_int_distribution<std::size_t>(0, 12000)(random));
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    const char* magic = measure ? "MSLG" : "SPLG";
    for (std::size_t i = 0; i < 5 && i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(magic[i]);
    if (round % 4 < 2 && bytes.size() >= 1664) {
      // Consistent counts: each flag 0 or 1, the count of ones stated.
      const std::size_t flags = measure ? 176 : 640;
      const std::size_t stride = measure ? 4 : 256;
      const std::size_t count = measure ? 8 : 4;
      std::uint8_t ones = 0;
      for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t on = random() % 2;
        ones = static_cast<std::uint8_t>(ones + on);
        bytes[flags + stride * k] = on;
        bytes[flags + stride * k + 1] = bytes[flags + stride * k + 2] = bytes[flags + stride * k + 3] = 0;
      }
      PutWord(bytes, measure ? 172 : 128, ones);
      // A few records or frames, mostly within the file, so their rows are made of random bytes.
      PutWord(bytes, measure ? 168 : 132, static_cast<std::uint32_t>(random() % 4));
      if (!measure) PutWord(bytes, 168, 1664 + static_cast<std::uint32_t>(random() % 512));
    }
    const std::string in = dir.File(measure ? "r.mlg" : "r.slg");
    testing_support::WriteFileBytes(in, bytes);
    ResultCode code;
    if (measure) {
      MeasureLogHeader header;
      InitMeasureLogHeader(header);
      code = ConvertMeasureLog(in.c_str(), header, dir.File("r.csv").c_str());
    } else {
      SampleLogHeader header;
      InitSampleLogHeader(header);
      code = ConvertSampleLog(in.c_str(), header, dir.File("r.csv").c_str());
    }
    EXPECT_TRUE(code == RC_OK || code == RC_READ_FAILED || code == RC_BAD_WAVEFORM_PARAMETER ||
                code == RC_UNKNOWN_FILE)
        << "round " << round << " code " << code;
  }
}

// Either family's converter over `in`, into `out`.
ResultCode ConvertLog(bool measure, const std::string& in, const std::string& out) {
  if (measure) {
    MeasureLogHeader header;
    InitMeasureLogHeader(header);
    return ConvertMeasureLog(in.c_str(), header, out.c_str());
  }
  SampleLogHeader header;
  InitSampleLogHeader(header);
  return ConvertSampleLog(in.c_str(), header, out.c_str());
}

// A log refused before its rows costs nothing: no output file is made, and
// an existing one keeps its contents; an accepted log then replaces it.
TEST(LoggerFiles, RefusedHeadersLeaveTheOutputAsItWas) {
  MeasureLog wrongMagic = DemoMeasureLog(2, 3);
  wrongMagic.magic = "MSLX";
  MeasureLog countAgainstFlags = DemoMeasureLog(2, 3);
  countAgainstFlags.traceCount = 3;
  const Bytes measure = MeasureLogBytes(DemoMeasureLog(2, 3));
  SampleLog sampleMagic = DemoSampleLog(2, 1);
  sampleMagic.magic = "SPLX";
  SampleLog channelsAgainstFlags = DemoSampleLog(2, 1);
  channelsAgainstFlags.channelCount = 4;
  SampleLog negativeOffset = DemoSampleLog(2, 1);
  negativeOffset.dataOffset = -8;
  const Bytes sample = SampleLogBytes(DemoSampleLog(2, 1));
  struct Case {
    const char* name;
    bool measure;
    std::optional<Bytes> bytes;  // none: no input file
    ResultCode code;
  };
  const Case cases[] = {
      {"measurement log, wrong magic", true, MeasureLogBytes(wrongMagic), RC_UNKNOWN_FILE},
      {"measurement log, count against flags", true, MeasureLogBytes(countAgainstFlags), RC_BAD_WAVEFORM_PARAMETER},
      {"measurement log, header cut short", true, Bytes(measure.begin(), measure.begin() + 815), RC_READ_FAILED},
      {"measurement log, no input", true, std::nullopt, RC_OPEN_FAILED},
      {"sample log, wrong magic", false, SampleLogBytes(sampleMagic), RC_UNKNOWN_FILE},
      {"sample log, count against flags", false, SampleLogBytes(channelsAgainstFlags), RC_BAD_WAVEFORM_PARAMETER},
      {"sample log, header cut short", false, Bytes(sample.begin(), sample.begin() + 1663), RC_READ_FAILED},
      {"sample log, frames before the start", false, SampleLogBytes(negativeOffset), RC_READ_FAILED},
      {"sample log, no input", false, std::nullopt, RC_OPEN_FAILED},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    const std::string in = dir.File(c.measure ? "run.mlg" : "run.slg");
    const std::string out = dir.File("run.csv");
    if (c.bytes) testing_support::WriteFileBytes(in, *c.bytes);
    EXPECT_EQ(ConvertLog(c.measure, in, out), c.code) << c.name;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.name;

    const std::string earlier = "an earlier conversion\n1,2\n";
    testing_support::WriteFileBytes(out, Bytes(earlier.begin(), earlier.end()));
    EXPECT_EQ(ConvertLog(c.measure, in, out), c.code) << c.name;
    EXPECT_EQ(ReadFileText(out), earlier) << c.name;

    testing_support::WriteFileBytes(in, c.measure ? measure : sample);
    EXPECT_EQ(ConvertLog(c.measure, in, out), RC_OK) << c.name;
    EXPECT_EQ(ReadFileText(out).rfind(c.measure ? "File Type,MSLG\n" : "File Type,Sample logger\n", 0), 0u) << c.name;
  }
}

#ifdef __linux__
// A device on which every write fails: short logs fail when the stream is
// flushed on closing, long ones at their first chunk.
TEST(LoggerFiles, AFullDiskIsAWriteFailure) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes(dir.File("short.mlg"), MeasureLogBytes(DemoMeasureLog(1, 0)));
  testing_support::WriteFileBytes(dir.File("long.slg"), SampleLogBytes(DemoSampleLog(4, 3)));
  MeasureLogHeader measureHeader;
  InitMeasureLogHeader(measureHeader);
  EXPECT_EQ(ConvertMeasureLog(dir.File("short.mlg").c_str(), measureHeader, "/dev/full"), RC_WRITE_FAILED);
  SampleLogHeader sampleHeader;
  InitSampleLogHeader(sampleHeader);
  EXPECT_EQ(ConvertSampleLog(dir.File("long.slg").c_str(), sampleHeader, "/dev/full"), RC_WRITE_FAILED);
}
#endif

#ifdef TARNWICK_HAS_CONVERTER
TEST(LoggerCli, ConvertsBothFamiliesIntoTheCurrentDirectory) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "in");
  testing_support::WriteFileBytes(dir.path() / "in" / "trend.mlg", MeasureLogBytes(DemoMeasureLog(1, 300)));
  testing_support::WriteFileBytes(dir.path() / "in" / "scope.v2.slg", SampleLogBytes(DemoSampleLog(4, 3)));
  const std::string mlg = (std::filesystem::path("in") / "trend.mlg").string();
  const std::string slg = (std::filesystem::path("in") / "scope.v2.slg").string();
  const testing_support::CliRun run = testing_support::RunConverter(
      "--events " + testing_support::ShellQuote(mlg) + " " + testing_support::ShellQuote(slg));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "started\nprogress 0\nprogress 85\nprogress 100\nfinished 0\n"
            "started\nprogress 0\nprogress 100\nfinished 0\n");
  // The current directory, the input's name, its last extension replaced.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "trend.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "scope.v2.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "in" / "trend.csv"));
  EXPECT_EQ(ReadFileText(dir.path() / "trend.csv").substr(0, 15), "File Type,MSLG\n");
  EXPECT_EQ(ReadFileText(dir.path() / "scope.v2.csv").substr(0, 24), "File Type,Sample logger\n");
}
#endif

}  // namespace
