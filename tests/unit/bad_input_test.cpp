// Hostile inputs for every family, one table per family: the file cut at
// every boundary, random bytes, every length field at its extremes, scale
// magnitudes out of range, non-finite numbers, a zero horizontal scale,
// enable words 2 and -1, and counts that contradict flags. Each case runs as
// a whole job in a child process under an alarm, so a crash or a hang fails
// the case rather than the run; the child meters the heap the job adds.
// Each case states the code it finishes with and exactly the files it may
// leave, with their line counts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_meter.h"
#include "capture/capture.h"
#include "isolated_run.h"
#include "job/job_request.h"
#include "base/status.h"
#include "loggers/text_buffer.h"
#include "samples.h"
#include "test_support.h"
#include "text/number_text.h"
#include "waveform/csv_writer.h"
#include "waveform/waveform.h"

namespace {

using testing_support::ScratchDirectory;

// What a job may hold besides its input and its fixed buffers: paths, the
// block list, the decoded record's bookkeeping.
constexpr std::int64_t kSmallAllocations = 256 * 1024;
// The waveform writer's texts in flight: no more than ROWS_PER_WRITE rows of
// at most a fixed-format time and four cells each; a growing text may hold
// twice that.
constexpr std::int64_t kWaveformChunkText =
    2 * std::int64_t{ROWS_PER_WRITE} * static_cast<std::int64_t>(numtext::kMaxNumberChars + 4 * 16 + 2);
// The loggers' raw and text buffers. The sample log's (1 MiB and 32 MiB) are
// rounded to whole large pages and start on a large-page boundary, which the
// heap may give with up to a large page more each. The measurement log's
// pieces have memory of their own besides its small buffers: two texts of up
// to 2 MiB and their records (about 0.5 MiB), rounded in the same way.
constexpr std::int64_t kMeasureLogBuffers = 1024 + 32768 + 4 * std::int64_t{platform::kLargePageBytes};
constexpr std::int64_t kSampleLogBuffers = 2097152 + 33554432 + 2 * std::int64_t{platform::kLargePageBytes};
// Far beyond what any case needs, even under the sanitizers.
constexpr unsigned kCaseGuardSeconds = 30;

// One hostile input and what may come of it.
struct BadInput {
  std::string name;
  Bytes bytes;
  std::set<ResultCode> codes;          // one code, or for random bytes the codes the family allows
  std::map<std::string, int> outputs;  // every file the case may leave, with its number of lines
};

// What a job's child process reports.
struct JobReport {
  std::int32_t code = -1;
  std::int32_t protocolKept = 0;  // one STARTED first, progress 0..100 between, one FINISHED last
  std::int64_t peakHeap = 0;
};

// Checks the order of one job's notifications without allocating, so that
// the meter sees only the job.
class ProtocolSink : public ConversionStatusSink {
 public:
  void Post(std::int32_t kind, std::int32_t value) override {
    const bool inOrder = kind == STATUS_STARTED ? posts_ == 0 && value == 0
                         : kind == STATUS_PROGRESS ? started_ && !finished_ && value >= 0 && value <= 100
                         : kind == STATUS_FINISHED ? started_ && !finished_
                                                   : false;
    kept_ = kept_ && inOrder;
    started_ = started_ || kind == STATUS_STARTED;
    if (kind == STATUS_FINISHED) {
      finished_ = true;
      code_ = value;
    }
    ++posts_;
  }
  bool Kept() const { return kept_ && finished_; }
  std::int32_t Code() const { return code_; }

 private:
  int posts_ = 0;
  bool started_ = false;
  bool finished_ = false;
  bool kept_ = true;
  std::int32_t code_ = -1;
};

JobReport RunJobMetered(const std::string& path) {
  ProtocolSink sink;
  testing_support::ResetHeapPeak();
  const ResultCode code = RunJob(JobRequest{path, "", {}}, sink).code;
  JobReport report;
  report.peakHeap = testing_support::HeapPeakSinceReset();
  report.code = sink.Code();
  report.protocolKept = sink.Kept() && code == sink.Code() ? 1 : 0;
  return report;
}

// What the capture model makes of a case: the code its headers tell, the
// first code other than RC_OK of streaming every row of every group, and
// the heap that took.
struct ModelReport {
  std::int32_t infoCode = -1;
  std::int32_t streamCode = -1;
  std::int64_t peakHeap = 0;
};

// The model's fixed buffers: a megabyte of frames, pieces of 4096 rows.
constexpr std::int64_t kModelBuffers = 4 << 20;

ModelReport RunModelMetered(const std::string& path) {
  testing_support::ResetHeapPeak();
  ModelReport report;
  capture::CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
  report.infoCode = info.code;
  report.streamCode = RC_OK;
  for (std::size_t g = 0; g < info.groups.size() && report.streamCode == RC_OK; ++g) {
    report.streamCode = capture::CountGroupRows(path.c_str(), info, g);
    capture::SampleRequest request;
    request.group = g;
    request.rowsPerPiece = 4096;
    if (report.streamCode == RC_OK) {
      report.streamCode = capture::StreamSamples(path.c_str(), info, request, [](const capture::SamplePiece&) { return true; });
    }
  }
  report.peakHeap = testing_support::HeapPeakSinceReset();
  return report;
}

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The figures of one table, printed at its end.
struct TableFigures {
  int inputs = 0;
  std::map<ResultCode, int> codes;
  std::int64_t peakHeap = 0;
  std::int64_t modelPeakHeap = 0;
  std::int64_t largestInput = 0;
  double slowestSeconds = 0.0;
};

void PrintFigures(const std::string& family, const TableFigures& f) {
  std::string codes;
  for (const auto& [code, count] : f.codes) codes += " " + std::to_string(code) + "x" + std::to_string(count);
  std::printf("[bad input] %s: %d inputs, codes%s, peak heap %lld bytes (largest input %lld bytes), slowest %.3f s; "
              "capture model's peak heap %lld bytes\n",
              family.c_str(), f.inputs, codes.c_str(), static_cast<long long>(f.peakHeap),
              static_cast<long long>(f.largestInput), f.slowestSeconds, static_cast<long long>(f.modelPeakHeap));
}

// Runs every case of a table as a job on `inputName` in a fresh folder.
void WalkTable(const std::string& family, const std::string& inputName, std::int64_t fixedBuffers,
               const std::vector<BadInput>& table) {
  ScratchDirectory dir;
  TableFigures figures;
  for (const BadInput& c : table) {
    SCOPED_TRACE(family + ": " + c.name);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry);
    testing_support::WriteFileBytes(dir.path() / inputName, c.bytes);
    const std::string path = dir.File(inputName);

    const testing_support::IsolatedRun run = testing_support::RunIsolated(kCaseGuardSeconds, [&] {
      const JobReport report = RunJobMetered(path);
      return std::string(reinterpret_cast<const char*>(&report), sizeof report);
    });
    ASSERT_NE(run.outcome, testing_support::IsolatedRun::kTimedOut) << "no answer within " << kCaseGuardSeconds << " s";
    ASSERT_EQ(run.outcome, testing_support::IsolatedRun::kFinished) << "the job died: " << run.how;
    ASSERT_EQ(run.report.size(), sizeof(JobReport));
    JobReport report;
    std::memcpy(&report, run.report.data(), sizeof report);

    EXPECT_TRUE(c.codes.count(report.code)) << "finished with " << report.code;
    EXPECT_TRUE(report.protocolKept) << "notifications out of order";
    const auto bound = static_cast<std::int64_t>(c.bytes.size()) + fixedBuffers + kSmallAllocations;
    EXPECT_LE(report.peakHeap, bound) << "heap beyond the file and the fixed buffers";

    std::map<std::string, int> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name == inputName) continue;
      const std::string text = testing_support::ReadFileText(entry.path());
      left[name] = CountLines(text);
      EXPECT_TRUE(text.empty() || text.back() == '\n') << name << " ends inside a line";
    }
    EXPECT_EQ(left, c.outputs);
    EXPECT_EQ(testing_support::ReadFileText(path).size(), c.bytes.size()) << "the input changed";

    // The model's headers tell the job's code; its stream fails only where the job does.
    const testing_support::IsolatedRun modelRun = testing_support::RunIsolated(kCaseGuardSeconds, [&] {
      const ModelReport model = RunModelMetered(path);
      return std::string(reinterpret_cast<const char*>(&model), sizeof model);
    });
    ASSERT_EQ(modelRun.outcome, testing_support::IsolatedRun::kFinished) << "the model died: " << modelRun.how;
    ASSERT_EQ(modelRun.report.size(), sizeof(ModelReport));
    ModelReport model;
    std::memcpy(&model, modelRun.report.data(), sizeof model);
    EXPECT_EQ(model.infoCode, report.code) << "the model's headers tell another code";
    if (report.code == RC_OK) {
      EXPECT_EQ(model.streamCode, RC_OK);
    }
    EXPECT_LE(model.peakHeap, kModelBuffers) << "the model's heap grows with the file";

    ++figures.inputs;
    ++figures.codes[report.code];
    figures.peakHeap = std::max(figures.peakHeap, report.peakHeap);
    figures.modelPeakHeap = std::max(figures.modelPeakHeap, model.peakHeap);
    figures.largestInput = std::max(figures.largestInput, static_cast<std::int64_t>(c.bytes.size()));
    figures.slowestSeconds = std::max(figures.slowestSeconds, run.seconds);
  }
  PrintFigures(family, figures);
}

// ---- mutations ----

Bytes With32(Bytes bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}
Bytes WithF64(Bytes bytes, std::size_t at, double value) {
  std::uint64_t raw;
  std::memcpy(&raw, &value, sizeof raw);
  for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(raw >> (8 * i));
  return bytes;
}
Bytes WithF32(Bytes bytes, std::size_t at, float value) {
  std::uint32_t raw;
  std::memcpy(&raw, &value, sizeof raw);
  return With32(std::move(bytes), at, raw);
}
Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}
Bytes Cut(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(generator() & 0xFF);
  return bytes;
}
// `head` followed by random bytes up to `size`.
Bytes RandomAfter(const Bytes& head, std::size_t size, std::uint32_t seed) {
  Bytes bytes = RandomBytes(size, seed);
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

constexpr std::uint32_t kLengthExtremes[] = {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
constexpr std::uint32_t kMagnitudesOutOfRange[] = {17, 0xFFFFFFFF};
constexpr std::uint32_t kStrayEnableWords[] = {2, 0xFFFFFFFF};
const double kNonFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// A table with the files of a full conversion as its default outcome.
class Table {
 public:
  explicit Table(std::map<std::string, int> complete) : complete_(std::move(complete)) {}
  void Add(std::string name, Bytes bytes, std::set<ResultCode> codes, std::map<std::string, int> outputs) {
    cases_.push_back({std::move(name), std::move(bytes), std::move(codes), std::move(outputs)});
  }
  // Converts as the unchanged file does.
  void AddComplete(std::string name, Bytes bytes) { Add(std::move(name), std::move(bytes), {RC_OK}, complete_); }
  const std::map<std::string, int>& Complete() const { return complete_; }
  const std::vector<BadInput>& Cases() const { return cases_; }

 private:
  std::map<std::string, int> complete_;
  std::vector<BadInput> cases_;
};

// Cuts that end inside the probe, inside the header and one byte short of
// each block end: refused as short input, nothing written.
void AddWaveformCuts(Table& t, const Bytes& full, std::size_t headerBytes, const std::vector<std::size_t>& blockEnds,
                     const std::map<std::string, int>& shortLeaves) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{59}, std::size_t{60}, std::size_t{61},
                           headerBytes / 2, headerBytes - 1}) {
    t.Add("cut at " + std::to_string(size), Cut(full, size), {RC_READ_FAILED}, shortLeaves);
  }
  for (std::size_t end : blockEnds) t.Add("cut one short of " + std::to_string(end), Cut(full, end - 1), {RC_READ_FAILED}, shortLeaves);
  t.AddComplete("whole file", full);
}

// Random files of the family's name; with `head`, its marker or version
// word first. A reader gets no enable word of 1 from them, so at most it
// reads a header and writes nothing.
void AddRandom(Table& t, const Bytes& head, std::initializer_list<std::size_t> sizes, std::set<ResultCode> codes,
               std::map<std::string, int> leaves) {
  std::uint32_t seed = 1;
  for (std::size_t size : sizes) {
    t.Add("random " + std::to_string(size) + " bytes", RandomAfter(head, size, seed++), codes, leaves);
  }
}

const std::string kAnalog = "case_Analog_Trace.csv";
const std::string kDigital = "case_Digital_Trace.csv";
const std::string kMath = "case_Math_Trace.csv";

// ---- legacy layout ----

// CH1 and CH2 of 16 codes, the math trace of 16 codes, D0 and D3 of 20 bits.
LegacyCapture LegacyBase() {
  LegacyCapture c;
  c.channelOn = {1, 1, 0, 0};
  c.recordLength = 16;
  c.channelCodes[0] = SineCodes8(16, 1, 90);
  c.channelCodes[1] = SineCodes8(16, 2, 60);
  c.mathOn = 1;
  c.mathRecordLength = 16;
  c.mathCodes = SineCodes8(16, 1, 30);
  c.digitalOn = 1;
  c.lineOn[0] = c.lineOn[3] = 1;
  c.digitalRecordLength = 20;
  c.lineBits[0] = SquareBits(20, 3);
  c.lineBits[3] = SquareBits(20, 5);
  return c;
}

std::vector<BadInput> LegacyTable() {
  const Bytes full = LegacyCaptureBytes(LegacyBase());
  Table t({{kAnalog, 22}, {kDigital, 24}, {kMath, 22}});
  AddWaveformCuts(t, full, 2048, {2064, 2080, 2096, 2099, 2102}, {});
  AddRandom(t, {}, {1, 59, 2047, 2048, 4096, 10000}, {RC_UNKNOWN_FILE, RC_READ_FAILED}, {});

  // Lengths: 0 gives empty blocks (later blocks move up); the extremes ask
  // for more than the file holds.
  const struct {
    const char* field;
    std::size_t at;
    std::map<std::string, int> atZero;
  } lengths[] = {{"recordLength", 244, {{kAnalog, 6}, {kDigital, 24}, {kMath, 22}}},
                 {"digitalRecordLength", 264, {{kAnalog, 22}, {kDigital, 4}, {kMath, 22}}},
                 {"mathRecordLength", 352, {{kAnalog, 22}, {kDigital, 24}, {kMath, 6}}}};
  for (const auto& length : lengths) {
    for (std::uint32_t value : kLengthExtremes) {
      t.Add(std::string(length.field) + " " + Hex(value), With32(full, length.at, value),
            {value == 0 ? RC_OK : RC_READ_FAILED}, value == 0 ? length.atZero : std::map<std::string, int>{});
    }
  }

  // Scaled values: vertical scales and offsets of CH1-CH4, horizontal scale
  // and offset, the two rates, the math scale and offset.
  std::vector<std::size_t> scaled = {212, 228, 248, 268, 320, 336};
  for (std::size_t k = 0; k < 4; ++k) {
    scaled.push_back(16 + 16 * k);
    scaled.push_back(80 + 16 * k);
  }
  for (std::size_t at : scaled) {
    for (std::uint32_t magnitude : kMagnitudesOutOfRange) {
      t.AddComplete("magnitude " + Hex(magnitude) + " at " + std::to_string(at + 8), With32(full, at + 8, magnitude));
    }
  }
  std::vector<std::size_t> doubles = scaled;
  for (std::size_t k = 0; k < 4; ++k) doubles.push_back(284 + 8 * k);  // probe factors
  doubles.push_back(356);                                                // math sample interval
  for (std::size_t at : doubles) {
    for (double value : kNonFinite) t.AddComplete(std::to_string(value) + " at " + std::to_string(at), WithF64(full, at, value));
  }
  t.AddComplete("zero horizontal scale", WithF64(full, 212, 0.0));

  // Enable words: only 1 is on. CH1's word is also the dispatcher's: 2 sends
  // the file to the version 2 reader, which finds CH1 on (the legacy CH2
  // word) with a record length of 0 in the legacy header's unread bytes.
  for (std::uint32_t word : kStrayEnableWords) {
    t.Add("CH1 word " + Hex(word), With32(full, 0, word), {RC_OK},
          word == 2 ? std::map<std::string, int>{{kAnalog, 6}} : t.Complete());
    for (std::size_t k = 1; k < 4; ++k) t.AddComplete("CH" + std::to_string(k + 1) + " word " + Hex(word), With32(full, 4 * k, word));
    t.Add("digitalOn " + Hex(word), With32(full, 144, word), {RC_OK}, {{kAnalog, 22}, {kMath, 22}});
    for (std::size_t j = 0; j < 16; ++j) t.AddComplete("D" + std::to_string(j) + " word " + Hex(word), With32(full, 148 + 4 * j, word));
    t.Add("mathOn " + Hex(word), With32(full, 316, word), {RC_OK}, {{kAnalog, 22}, {kDigital, 24}});
  }

  // Counts that contradict flags.
  t.Add("lines on while digitalOn is 0", With32(full, 144, 0), {RC_OK}, {{kAnalog, 22}, {kMath, 22}});
  Bytes noLines = full;
  for (std::size_t j = 0; j < 16; ++j) noLines = With32(noLines, 148 + 4 * j, 0);
  t.Add("digital group without lines, 2000 rows", With32(noLines, 264, 2000), {RC_OK},
        {{kAnalog, 22}, {kDigital, 2004}, {kMath, 22}});
  t.Add("digital group without lines, 0x7FFFFFFF rows", With32(noLines, 264, 0x7FFFFFFF), {RC_READ_FAILED}, {});
  Bytes allOff = With32(With32(With32(full, 0, 0), 4, 0), 144, 0);
  t.Add("every group off, blocks present", With32(allOff, 316, 0), {RC_UNKNOWN_FILE}, {});
  return t.Cases();
}

// The meter sees both kinds of allocation the converters make.
TEST(AllocationMeter, SeesMallocAndNew) {
  testing_support::ResetHeapPeak();
  {
    std::vector<std::uint8_t> block(1 << 20);
    EXPECT_GE(testing_support::HeapPeakSinceReset(), 1 << 20);
  }
  TextBuffer text;
  TextBufferCreate(text, 3 << 20);
  EXPECT_GE(testing_support::HeapPeakSinceReset(), 3 << 20);
  const std::int64_t held = testing_support::HeapInUse();
  TextBufferFree(text);
  EXPECT_LE(testing_support::HeapInUse(), held - (3 << 20));
}

TEST(BadInput, LegacyLayout) { WalkTable("legacy layout", "case.bin", kWaveformChunkText, LegacyTable()); }

// ---- layout versions 2 and 3 ----

struct VersionOffsets {
  std::size_t headerBytes, channelOn, verticalScale, verticalOffset, digitalOn, digitalLineOn, horizontalScale,
      horizontalOffset, recordLength, sampleRate, digitalRecordLength, digitalSampleRate, probeFactor, wideSamples,
      horizontalDivisions, codesPerDivision, mathOn, mathVerticalScale, mathVerticalOffset, mathRecordLength,
      mathSampleInterval, mathCodesPerDivision;
};
constexpr VersionOffsets kV2{2048, 4, 20, 180, 340, 344, 408, 448, 488, 492, 532, 536, 576, 608, 616, 620, 636, 652, 812, 972, 988, 1020};
constexpr VersionOffsets kV3{2072, 4, 24, 184, 344, 348, 416, 456, 496, 504, 544, 552, 592, 624, 632, 636, 652, 672, 832, 992, 1008, 1040};

// CH1 and CH2 of 16 codes, F1 of 16 and F2 of 8, D0 and D5 of 20 bits.
VersionCapture VersionBase(std::int32_t version) {
  VersionCapture c;
  c.version = version;
  c.channelOn = {1, 1, 0, 0};
  c.recordLength = 16;
  c.channelCodes[0] = SineCodes8(16, 1, 90);
  c.channelCodes[1] = SineCodes8(16, 2, 60);
  c.mathOn = {1, 1, 0, 0};
  c.mathRecordLength = {16, 8, 0, 0};
  c.mathCodes[0] = SineCodes8(16, 1, 30);
  c.mathCodes[1] = SineCodes8(8, 1, 40);
  c.digitalOn = 1;
  c.lineOn[0] = c.lineOn[5] = 1;
  c.digitalRecordLength = 20;
  c.lineBits[0] = SquareBits(20, 3);
  c.lineBits[5] = SquareBits(20, 5);
  return c;
}

std::vector<BadInput> VersionTable(std::int32_t version, const VersionOffsets& at) {
  const Bytes full = VersionCaptureBytes(VersionBase(version));
  const std::size_t h = at.headerBytes;
  Table t({{kAnalog, 22}, {kMath, 22}, {kDigital, 24}});
  AddWaveformCuts(t, full, h, {h + 16, h + 32, h + 48, h + 56, h + 59, h + 62}, {});
  AddRandom(t, Bytes{static_cast<std::uint8_t>(version), 0, 0, 0}, {60, h - 1, h, 4096, 10000},
            {RC_BAD_WAVEFORM_PARAMETER, RC_READ_FAILED}, {});

  for (std::uint32_t value : kLengthExtremes) {
    const bool zero = value == 0;
    const std::set<ResultCode> code{zero ? RC_OK : RC_READ_FAILED};
    const std::string v = " " + Hex(value);
    t.Add("recordLength" + v, With32(full, at.recordLength, value), code,
          zero ? std::map<std::string, int>{{kAnalog, 6}, {kMath, 22}, {kDigital, 24}} : std::map<std::string, int>{});
    t.Add("digitalRecordLength" + v, With32(full, at.digitalRecordLength, value), code,
          zero ? std::map<std::string, int>{{kAnalog, 22}, {kMath, 22}, {kDigital, 4}} : std::map<std::string, int>{});
    // F1 at 0 leaves F2's 8 rows; F2 at 0 leaves F1's 16; F3 and F4 are off,
    // yet their lengths count in the math rows.
    t.Add("F1 length" + v, With32(full, at.mathRecordLength, value), code,
          zero ? std::map<std::string, int>{{kAnalog, 22}, {kMath, 14}, {kDigital, 24}} : std::map<std::string, int>{});
    t.Add("F2 length" + v, With32(full, at.mathRecordLength + 4, value), code,
          zero ? t.Complete() : std::map<std::string, int>{});
    for (std::size_t k = 2; k < 4; ++k) {
      t.Add("F" + std::to_string(k + 1) + " length (off)" + v, With32(full, at.mathRecordLength + 4 * k, value), code,
            zero ? t.Complete() : std::map<std::string, int>{});
    }
  }
  t.Add("F3 (off) length 1000", With32(full, at.mathRecordLength + 8, 1000), {RC_OK},
        {{kAnalog, 22}, {kMath, 1006}, {kDigital, 24}});
  t.Add("16-bit codes the file does not hold", WithByte(full, at.wideSamples, 1), {RC_READ_FAILED}, {});

  std::vector<std::size_t> scaled = {at.horizontalScale, at.horizontalOffset, at.sampleRate, at.digitalSampleRate};
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t array : {at.verticalScale, at.verticalOffset, at.mathVerticalScale, at.mathVerticalOffset}) {
      scaled.push_back(array + 40 * k);
    }
  }
  for (std::size_t s : scaled) {
    for (std::uint32_t magnitude : kMagnitudesOutOfRange) {
      t.AddComplete("magnitude " + Hex(magnitude) + " at " + std::to_string(s + 8), With32(full, s + 8, magnitude));
    }
  }
  std::vector<std::size_t> doubles = scaled;
  for (std::size_t k = 0; k < 4; ++k) {
    doubles.push_back(at.probeFactor + 8 * k);
    doubles.push_back(at.mathSampleInterval + 8 * k);
  }
  for (std::size_t d : doubles) {
    for (double value : kNonFinite) t.AddComplete(std::to_string(value) + " at " + std::to_string(d), WithF64(full, d, value));
  }
  t.AddComplete("zero horizontal scale", WithF64(full, at.horizontalScale, 0.0));
  for (std::uint32_t value : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    t.AddComplete("horizontalDivisions " + Hex(value), With32(full, at.horizontalDivisions, value));
    t.AddComplete("CH1 codesPerDivision " + Hex(value), With32(full, at.codesPerDivision, value));
    t.AddComplete("mathCodesPerDivision " + Hex(value), With32(full, at.mathCodesPerDivision, value));
  }

  for (std::uint32_t word : kStrayEnableWords) {
    for (std::size_t k = 0; k < 4; ++k) {
      t.AddComplete("CH" + std::to_string(k + 1) + " word " + Hex(word), With32(full, at.channelOn + 4 * k, word));
      t.AddComplete("F" + std::to_string(k + 1) + " word " + Hex(word), With32(full, at.mathOn + 4 * k, word));
    }
    t.Add("digitalOn " + Hex(word), With32(full, at.digitalOn, word), {RC_OK}, {{kAnalog, 22}, {kMath, 22}});
    for (std::size_t j = 0; j < 16; ++j) {
      t.AddComplete("D" + std::to_string(j) + " word " + Hex(word), With32(full, at.digitalLineOn + 4 * j, word));
    }
  }
  t.Add("lines on while digitalOn is 0", With32(full, at.digitalOn, 0), {RC_OK}, {{kAnalog, 22}, {kMath, 22}});
  Bytes noLines = full;
  for (std::size_t j = 0; j < 16; ++j) noLines = With32(noLines, at.digitalLineOn + 4 * j, 0);
  t.Add("digital group without lines, 2000 rows", With32(noLines, at.digitalRecordLength, 2000), {RC_OK},
        {{kAnalog, 22}, {kMath, 22}, {kDigital, 2004}});
  t.Add("digital group without lines, 0xFFFFFFFF rows", With32(noLines, at.digitalRecordLength, 0xFFFFFFFF),
        {RC_READ_FAILED}, {});
  return t.Cases();
}

TEST(BadInput, VersionTwoLayout) { WalkTable("layout version 2", "case.bin", kWaveformChunkText, VersionTable(2, kV2)); }
TEST(BadInput, VersionThreeLayout) { WalkTable("layout version 3", "case.bin", kWaveformChunkText, VersionTable(3, kV3)); }

// ---- marked layout ----

// CH1 and CH3 of 16 codes, D0 and D2 of 20 bits.
MarkedCapture MarkedBase() {
  MarkedCapture c;
  c.recordLength = 16;
  c.channelOn = {1, 0, 1, 0};
  c.channelCodes[0] = SineCodes8(16, 1, 90);
  c.channelCodes[2] = SineCodes8(16, 2, 60);
  c.digitalFlag = 1;
  c.digitalRecordLength = 20;
  c.lineOn[0] = c.lineOn[2] = 1;
  c.lineBits[0] = SquareBits(20, 3);
  c.lineBits[2] = SquareBits(20, 5);
  return c;
}

std::vector<BadInput> MarkedTable() {
  const Bytes full = MarkedCaptureBytes(MarkedBase());
  Table t({{kAnalog, 22}, {kDigital, 24}});
  // Below 40 bytes the marker is incomplete and the file is read as the
  // legacy layout, which is just as short.
  for (std::size_t size : {std::size_t{36}, std::size_t{39}, std::size_t{40}}) {
    t.Add("cut at " + std::to_string(size), Cut(full, size), {RC_READ_FAILED}, {});
  }
  AddWaveformCuts(t, full, 5232, {5248, 5264, 5267, 5270}, {});
  Bytes marker(40, 0);
  marker = With32(marker, 36, WAVEFORM_MARKER);
  AddRandom(t, marker, {60, 5231, 5232, 8000, 20000}, {RC_BAD_WAVEFORM_PARAMETER, RC_READ_FAILED}, {});

  for (std::uint32_t value : kLengthExtremes) {
    const bool zero = value == 0;
    t.Add("analog record length " + Hex(value), With32(full, 0, value), {zero ? RC_OK : RC_READ_FAILED},
          zero ? std::map<std::string, int>{{kAnalog, 6}, {kDigital, 24}} : std::map<std::string, int>{});
    t.Add("digital record length " + Hex(value), With32(full, 4, value), {zero ? RC_OK : RC_READ_FAILED},
          zero ? std::map<std::string, int>{{kAnalog, 22}, {kDigital, 4}} : std::map<std::string, int>{});
  }
  // Floats: the four vertical scales, the horizontal scale and position.
  for (std::size_t at : {188, 192, 196, 200, 560, 568}) {
    for (double value : kNonFinite) {
      t.AddComplete(std::to_string(value) + " at " + std::to_string(at), WithF32(full, at, static_cast<float>(value)));
    }
  }
  t.AddComplete("zero horizontal scale", WithF32(full, 560, 0.0f));
  t.Add("zero horizontal scale and no samples", WithF32(With32(full, 0, 0), 560, 0.0f), {RC_OK},
        {{kAnalog, 6}, {kDigital, 24}});
  for (std::uint32_t code : {0x7FFFFFFFu, 0x80000000u}) {
    t.AddComplete("CH1 position code " + Hex(code), With32(full, 220, code));
  }

  // Channel and line enables are bytes equal to 1; the digital flag is on
  // when not 0.
  for (std::uint8_t b : {std::uint8_t{2}, std::uint8_t{0xFF}}) {
    for (std::size_t i = 0; i < 4; ++i) t.AddComplete("CH" + std::to_string(i + 1) + " byte " + std::to_string(b), WithByte(full, 256 + 4 * i, b));
    for (std::size_t n = 0; n < 16; ++n) t.AddComplete("D" + std::to_string(n) + " byte " + std::to_string(b), WithByte(full, 20 + n, b));
  }
  for (std::uint32_t word : kStrayEnableWords) t.AddComplete("digital flag " + Hex(word), With32(full, 16, word));

  t.Add("lines on while the digital flag is 0", With32(full, 16, 0), {RC_OK}, {{kAnalog, 22}});
  Bytes noLines = full;
  for (std::size_t n = 0; n < 16; ++n) noLines[20 + n] = 0;
  t.Add("digital group without lines, 5000 rows", With32(noLines, 4, 5000), {RC_OK}, {{kAnalog, 22}, {kDigital, 5004}});
  t.Add("digital group without lines, 0x7FFFFFFF rows", With32(noLines, 4, 0x7FFFFFFF), {RC_READ_FAILED}, {});
  return t.Cases();
}

TEST(BadInput, MarkedLayout) { WalkTable("marked layout", "case.bin", kWaveformChunkText, MarkedTable()); }

// ---- measurement logs ----

// Traces 1 and 2, 300 records: chunks of 128, 128 and 44 records.
std::vector<BadInput> MeasureLogTable() {
  const Bytes full = MeasureLogBytes(DemoMeasureLog(2, 300));
  const std::string csv = "case.csv";
  Table t({{csv, 316}});
  const std::map<std::string, int> empty{};  // a refused header opens no output
  const std::map<std::string, int> headerOnly{{csv, 16}};

  // Fewer than 8 bytes miss the family test and go to the legacy reader.
  for (std::size_t size : {0, 4, 5, 7}) t.Add("cut at " + std::to_string(size), Cut(full, size), {RC_READ_FAILED}, {});
  for (std::size_t size : {8, 100, 815}) t.Add("cut at " + std::to_string(size), Cut(full, size), {RC_READ_FAILED}, empty);
  for (std::size_t size : {816, 1999, 2000, 2000 + 1024 - 1}) {
    t.Add("cut at " + std::to_string(size), Cut(full, size), {RC_READ_FAILED}, headerOnly);
  }
  t.Add("cut one short of the second chunk", Cut(full, 2000 + 2048 - 1), {RC_READ_FAILED}, {{csv, 16 + 128}});
  t.Add("cut one short of the last chunk", Cut(full, full.size() - 1), {RC_READ_FAILED}, {{csv, 16 + 256}});
  t.AddComplete("whole file", full);

  AddRandom(t, {}, {7, 816, 2047, 4096}, {RC_UNKNOWN_FILE, RC_READ_FAILED}, {});
  AddRandom(t, Bytes{'M', 'S', 'L', 'G', 0}, {8, 815, 816, 4096}, {RC_READ_FAILED, RC_BAD_WAVEFORM_PARAMETER}, empty);

  for (std::uint32_t value : kLengthExtremes) {
    t.Add("pointCount " + Hex(value), With32(full, 168, value), {value == 0 ? RC_OK : RC_READ_FAILED},
          {{csv, value == 0 ? 16 : 16 + 256}});
    t.Add("traceCount " + Hex(value), With32(full, 172, value), {RC_BAD_WAVEFORM_PARAMETER}, empty);
    t.AddComplete("logIntervalMs " + Hex(value), With32(full, 164, value));
  }
  // A stray flag on an enabled trace breaks the count; on a disabled one it
  // only adds a column to the header lines.
  for (std::uint32_t word : kStrayEnableWords) {
    for (std::size_t k = 0; k < 8; ++k) {
      const std::string name = "trace " + std::to_string(k + 1) + " flag " + Hex(word);
      if (k < 2) t.Add(name, With32(full, 176 + 4 * k, word), {RC_BAD_WAVEFORM_PARAMETER}, empty);
      else t.AddComplete(name, With32(full, 176 + 4 * k, word));
    }
  }
  for (double value : kNonFinite) {
    t.AddComplete("first value " + std::to_string(value), WithF32(full, 2000, static_cast<float>(value)));
    t.AddComplete("last value " + std::to_string(value), WithF32(full, full.size() - 4, static_cast<float>(value)));
  }
  for (std::size_t field = 0; field < 7; ++field) {
    t.AddComplete("start time field " + std::to_string(field) + " 0x80000000", With32(full, 108 + 4 * field, 0x80000000));
    t.AddComplete("stop time field " + std::to_string(field) + " 0xFFFFFFFF", With32(full, 136 + 4 * field, 0xFFFFFFFF));
  }

  // No trace at all: the header check passes and no record can be read.
  Bytes noTraces = With32(With32(With32(full, 172, 0), 176, 0), 180, 0);
  t.Add("no traces, 300 records", noTraces, {RC_BAD_WAVEFORM_PARAMETER}, headerOnly);
  t.Add("no traces, no records", With32(noTraces, 168, 0), {RC_OK}, headerOnly);
  // Three traces announced over records of two: 85 records per chunk, two
  // whole chunks in the file.
  t.Add("three traces over records of two", With32(With32(full, 172, 3), 184, 1), {RC_READ_FAILED}, {{csv, 16 + 170}});
  return t.Cases();
}

TEST(BadInput, MeasureLog) { WalkTable("measurement log", "case.mlg", kMeasureLogBuffers, MeasureLogTable()); }

// ---- sample logs ----

// Channel 1, three frames of 10 samples each.
SampleLog SampleLogBase(std::uint32_t frames, std::uint32_t samplesPerFrame) {
  SampleLog log;
  log.channelCount = 1;
  log.channels[0].enabled = 1;
  log.frameCount = frames;
  log.pointCount = static_cast<std::int32_t>(frames * samplesPerFrame);
  for (std::uint32_t f = 0; f < frames; ++f) {
    log.frames.push_back({f * samplesPerFrame, samplesPerFrame, {SineCodes8(samplesPerFrame, 1, 100)}});
  }
  return log;
}

std::vector<BadInput> SampleLogTable() {
  const Bytes full = SampleLogBytes(SampleLogBase(3, 10));
  const std::string csv = "case.csv";
  Table t({{csv, 14 + 30}});
  const std::map<std::string, int> empty{};  // a refused header opens no output
  const std::map<std::string, int> headerOnly{{csv, 14}};
  constexpr std::size_t kFrames = 1664;
  constexpr std::size_t kFrameBytes = 2560;

  for (std::size_t size : {0, 4, 7}) t.Add("cut at " + std::to_string(size), Cut(full, size), {RC_READ_FAILED}, {});
  for (std::size_t size : {8, 640, 1663}) t.Add("cut at " + std::to_string(size), Cut(full, size), {RC_READ_FAILED}, empty);
  t.Add("cut at 1664", Cut(full, 1664), {RC_READ_FAILED}, headerOnly);
  for (std::size_t f = 1; f <= 3; ++f) {
    t.Add("cut one short of frame " + std::to_string(f), Cut(full, kFrames + f * kFrameBytes - 1), {RC_READ_FAILED}, headerOnly);
  }
  t.AddComplete("whole file", full);
  // 410 frames of one sample: a chunk of 409 frames, then one more.
  const Bytes twoChunks = SampleLogBytes(SampleLogBase(410, 1));
  t.Add("two chunks, whole", twoChunks, {RC_OK}, {{csv, 14 + 410}});
  t.Add("two chunks, cut one short", Cut(twoChunks, twoChunks.size() - 1), {RC_READ_FAILED}, {{csv, 14 + 409}});

  AddRandom(t, {}, {7, 1664, 4096}, {RC_UNKNOWN_FILE, RC_READ_FAILED}, {});
  AddRandom(t, Bytes{'S', 'P', 'L', 'G', 0}, {8, 1663, 1664, 8192}, {RC_READ_FAILED, RC_BAD_WAVEFORM_PARAMETER}, empty);

  for (std::uint32_t value : kLengthExtremes) {
    const std::string v = " " + Hex(value);
    t.Add("channelCount" + v, With32(full, 128, value), {RC_BAD_WAVEFORM_PARAMETER}, empty);
    t.Add("frameCount" + v, With32(full, 132, value), {value == 0 ? RC_OK : RC_READ_FAILED}, headerOnly);
    t.AddComplete("pointCount" + v, With32(full, 160, value));
    // Offset 0 reads the header as frames: their sample counts are 0.
    // Beyond the file the read is short; a negative offset cannot be sought.
    t.Add("dataOffset" + v, With32(full, 168, value), {value == 0 ? RC_OK : RC_READ_FAILED},
          value >= 0x80000000 ? empty : headerOnly);
    t.Add("first frame's sample count" + v, With32(full, kFrames + 24, value), {RC_OK},
          {{csv, 14 + 20 + static_cast<int>(std::min<std::uint32_t>(value, 2500))}});
    t.AddComplete("first frame's first index" + v, With32(full, kFrames + 8, value));
  }
  std::vector<std::size_t> doubles = {136, 144, 152};
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t field : {16, 24, 32}) doubles.push_back(640 + 256 * k + field);
  }
  for (std::size_t at : doubles) {
    for (double value : kNonFinite) t.AddComplete(std::to_string(value) + " at " + std::to_string(at), WithF64(full, at, value));
  }
  t.AddComplete("zero sample rate", WithF64(full, 144, 0.0));
  for (std::uint32_t code : {0x7FFFFFFFu, 0x80000000u}) t.AddComplete("centre code " + Hex(code), With32(full, 640 + 40, code));
  for (std::size_t field = 0; field < 7; ++field) {
    t.AddComplete("start time field " + std::to_string(field) + " 0xFFFFFFFF", With32(full, 204 + 4 * field, 0xFFFFFFFF));
  }

  // A stray word on the enabled channel breaks the count; on another it only
  // adds a column to the header lines.
  for (std::uint32_t word : kStrayEnableWords) {
    t.Add("channel 1 word " + Hex(word), With32(full, 640, word), {RC_BAD_WAVEFORM_PARAMETER}, empty);
    for (std::size_t k = 1; k < 4; ++k) {
      t.AddComplete("channel " + std::to_string(k + 1) + " word " + Hex(word), With32(full, 640 + 256 * k, word));
    }
  }
  // Two channels announced over frames of one block: the three frames ask
  // for twice the bytes there are.
  t.Add("two channels over frames of one", With32(With32(full, 128, 2), 640 + 256, 1), {RC_READ_FAILED}, headerOnly);
  Bytes noChannels = With32(With32(full, 128, 0), 640, 0);
  t.Add("no channels, three frames", noChannels, {RC_BAD_WAVEFORM_PARAMETER}, headerOnly);
  t.Add("no channels, no frames", With32(noChannels, 132, 0), {RC_OK}, headerOnly);
  return t.Cases();
}

TEST(BadInput, SampleLog) { WalkTable("sample log", "case.slg", kSampleLogBuffers, SampleLogTable()); }

}  // namespace
