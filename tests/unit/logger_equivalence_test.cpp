// The logger converters against the straightforward reference writers (one
// printf per number into a growing string, each chunk written as it is
// made): random measurement and sample logs of many shapes and awkward values
// give the same result, the same bytes and the same notifications both ways,
// each notification posted when the output holds as many bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "reference_logs.h"
#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::Notification;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;

// A notification and the size of the output when it was posted (the logger
// outputs are unbuffered: that is what the writes so far have stored).
struct RecordedPost {
  Notification notification;
  std::uintmax_t outputBytes;
  bool operator==(const RecordedPost&) const = default;
};

class PostRecorder : public ConversionStatusSink {
 public:
  explicit PostRecorder(std::string output) : output_(std::move(output)), own_(this) {}
  void Post(std::int32_t kind, std::int32_t value) override {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(output_, error);
    posts.push_back({{kind, value}, error ? 0 : bytes});
  }
  std::vector<RecordedPost> posts;

 private:
  std::string output_;
  ThreadStatusSink own_;  // the converters called on this thread post here
};

struct Outcome {
  ResultCode code;
  std::string csv;
  std::vector<RecordedPost> posts;
};

using Converter = std::function<ResultCode(const char* in, const char* out)>;

Outcome Run(const ScratchDirectory& dir, const std::string& input, const Converter& convert) {
  PostRecorder recorder(dir.File("out.csv"));
  const ResultCode code = convert(input.c_str(), dir.File("out.csv").c_str());
  return {code, ReadFileText(dir.File("out.csv")), recorder.posts};
}

struct Family {
  const char* extension;
  Converter fast;
  Converter reference;
};

// Converts `bytes` both ways and compares everything the user could see.
void ExpectSameBothWays(const Bytes& bytes, const Family& family, const std::string& what) {
  ScratchDirectory dir;
  const std::string input = dir.File(std::string("log") + family.extension);
  testing_support::WriteFileBytes(input, bytes);
  const Outcome ours = Run(dir, input, family.fast);
  const Outcome theirs = Run(dir, input, family.reference);
  EXPECT_EQ(ours.code, theirs.code) << what;
  EXPECT_EQ(ours.posts, theirs.posts) << what;
  ASSERT_EQ(ours.csv.size(), theirs.csv.size()) << what;
  EXPECT_TRUE(ours.csv == theirs.csv) << what << ": first difference at byte "
                                      << std::mismatch(ours.csv.begin(), ours.csv.end(), theirs.csv.begin()).first -
                                             ours.csv.begin();
}

ResultCode FastMeasureLog(const char* in, const char* out) {
  MeasureLogHeader header;
  InitMeasureLogHeader(header);
  return ConvertMeasureLog(in, header, out);
}

ResultCode FastSampleLog(const char* in, const char* out) {
  SampleLogHeader header;
  InitSampleLogHeader(header);
  return ConvertSampleLog(in, header, out);
}

const Family kMeasureLogs{".mlg", FastMeasureLog, ReferenceConvertMeasureLog};
const Family kSampleLogs{".slg", FastSampleLog, ReferenceConvertSampleLog};

// The whole file and, when it holds data, the file cut short inside its last
// record or frame (the rows of the whole chunks before it, RC_READ_FAILED).
void ExpectSameWholeAndCutShort(Bytes bytes, const Family& family, bool hasData, const std::string& what) {
  ExpectSameBothWays(bytes, family, what);
  if (!hasData) return;
  bytes.pop_back();
  ExpectSameBothWays(bytes, family, what + ", cut short");
}

// mingw-w64's printf drops the sign of a NaN, which the converters keep (see
// NumberText.NanKeepsItsSign), so on Windows the reference writers can judge
// only logs in which no number is, or turns into, a NaN.
#ifdef _WIN32
constexpr bool kReferenceSignsNan = false;
#else
constexpr bool kReferenceSignsNan = true;
#endif

// Floats a log may hold: ordinary values, zeros, infinities, NaNs with either
// sign, subnormals, the extremes, and random bit patterns.
float AnyAwkwardFloat(std::mt19937_64& random) {
  static const float kSpecial[] = {0.0f,
                                   -0.0f,
                                   1.0f,
                                   -2.5f,
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(),
                                   -std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::denorm_min(),
                                   -std::numeric_limits<float>::min(),
                                   std::numeric_limits<float>::max(),
                                   -std::numeric_limits<float>::max(),
                                   9.9999995e-3f,
                                   1234567.5f};
  switch (random() % 4) {
    case 0: return kSpecial[random() % std::size(kSpecial)];
    case 1: return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    default: return static_cast<float>(std::ldexp(static_cast<double>(random() % 20000) - 10000.0, int(random() % 40) - 30));
  }
}

float AwkwardFloat(std::mt19937_64& random) {
  float value = AnyAwkwardFloat(random);
  while (!kReferenceSignsNan && std::isnan(value)) value = AnyAwkwardFloat(random);
  return value;
}

double AnyAwkwardDouble(std::mt19937_64& random) {
  static const double kSpecial[] = {0.0, -0.0, 0.04, 1e-300, 1e300, std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
  switch (random() % 3) {
    case 0: return kSpecial[random() % std::size(kSpecial)];
    case 1: return std::bit_cast<double>(random());
    default: return static_cast<double>(random() % 2001) / 1000.0 - 1.0;
  }
}

// Without NaNs to sign, a sample log's scale must also stay finite, or an
// infinite value less an infinite offset would make one.
double AwkwardDouble(std::mt19937_64& random) {
  double value = AnyAwkwardDouble(random);
  while (!kReferenceSignsNan && !std::isfinite(value)) value = AnyAwkwardDouble(random);
  return value;
}

std::string RandomText(std::mt19937_64& random, std::size_t longest) {
  std::string text(random() % (longest + 1), ' ');
  for (char& c : text) c = static_cast<char>('!' + random() % 94);
  return text;
}

// Record counts around the chunk of `perChunk` records or frames.
std::vector<std::uint32_t> CountsAround(std::uint32_t perChunk, std::mt19937_64& random) {
  return {0, 1, perChunk - 1, perChunk, perChunk + 1, 2 * perChunk, static_cast<std::uint32_t>(random() % (3 * perChunk))};
}

// The identity fields both log headers share; texts up to their full width.
template <typename Log>
void FillRandomIdentity(Log& log, std::mt19937_64& random) {
  log.fileVersion = static_cast<std::int32_t>(random());
  log.modelNumber = RandomText(random, 32);
  log.serialNumber = RandomText(random, 32);
  log.softwareVersion = RandomText(random, 32);
}

MeasureLog RandomMeasureLog(std::mt19937_64& random, std::uint32_t traces, std::uint32_t records) {
  MeasureLog log;
  FillRandomIdentity(log, random);
  for (std::size_t i = 0; i < 7; ++i) {
    log.startTime[i] = static_cast<std::int32_t>(random() % 3 == 0 ? random() : random() % 100);
    log.stopTime[i] = static_cast<std::int32_t>(random());
  }
  const std::uint32_t intervals[] = {0, 1, 500, 1500, 4294967295u, static_cast<std::uint32_t>(random())};
  log.logIntervalMs = intervals[random() % std::size(intervals)];
  log.pointCount = records;
  log.traceCount = static_cast<std::int32_t>(traces);
  // `traces` flags equal to 1 at random places; another flag may be 2, which
  // lists a column but holds no values.
  std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5, 6, 7};
  std::shuffle(order.begin(), order.end(), random);
  for (std::uint32_t k = 0; k < traces; ++k) log.traceEnabled[order[k]] = 1;
  if (traces < 8 && random() % 4 == 0) log.traceEnabled[order[traces]] = 2;
  for (MeasureLogTrace& trace : log.traces) {
    trace = {RandomText(random, 8), RandomText(random, 16), RandomText(random, 8),
             random() % 2 == 0 ? "" : RandomText(random, 8), RandomText(random, 8)};
  }
  for (std::uint64_t v = 0; v < std::uint64_t{records} * traces; ++v) log.values.push_back(AwkwardFloat(random));
  return log;
}

TEST(LoggerEquivalence, MeasureLogsMatchTheReferenceWriter) {
  std::mt19937_64 random(8);
  for (std::uint32_t traces = 0; traces <= 8; ++traces) {
    const std::uint32_t perChunk = traces == 0 ? 3 : 1024 / (4 * traces);
    for (const std::uint32_t records : CountsAround(perChunk, random)) {
      ExpectSameWholeAndCutShort(MeasureLogBytes(RandomMeasureLog(random, traces, records)), kMeasureLogs,
                                 records > 0 && traces > 0,
                                 std::to_string(traces) + " traces, " + std::to_string(records) + " records");
    }
  }
}

// A log of thousands of chunks reports fewer permilles than it has chunks:
// its rows go out in runs of chunks, and each report still follows exactly
// the writes of its own chunk.
TEST(LoggerEquivalence, LongMeasureLogsReportAfterTheirOwnChunks) {
  std::mt19937_64 random(10);
  for (const std::uint32_t traces : {1u, 8u}) {
    const std::uint32_t records = 3001 * (1024 / (4 * traces));
    ExpectSameWholeAndCutShort(MeasureLogBytes(RandomMeasureLog(random, traces, records)), kMeasureLogs, true,
                               std::to_string(traces) + " traces, " + std::to_string(records) + " records");
  }
}

SampleLog RandomSampleLog(std::mt19937_64& random, std::uint32_t channels, std::uint32_t frames) {
  SampleLog log;
  FillRandomIdentity(log, random);
  for (std::int32_t& field : log.startTime) field = static_cast<std::int32_t>(random() % 2 == 0 ? random() : random() % 60);
  // A rate of 0 makes the first time 0 / 0, a NaN.
  const double drawn = AwkwardDouble(random);
  const bool zeroRateAllowed = kReferenceSignsNan;
  const double rates[] = {1e6, 1000, 3.0, zeroRateAllowed ? 0.0 : 7.0, -250.0, 1e-300,
                          zeroRateAllowed || drawn != 0 ? drawn : 5.0};
  log.sampleRate = rates[random() % std::size(rates)];
  log.pointCount = static_cast<std::int32_t>(random());
  log.channelCount = static_cast<std::int32_t>(channels);
  std::vector<std::size_t> order = {0, 1, 2, 3};
  std::shuffle(order.begin(), order.end(), random);
  std::sort(order.begin(), order.begin() + channels);
  const std::int32_t centres[] = {128, 0, 255, INT_MIN, INT_MAX, static_cast<std::int32_t>(random())};
  for (std::uint32_t k = 0; k < channels; ++k) {
    SampleLogChannelSetup& channel = log.channels[order[k]];
    channel = {1, AwkwardDouble(random), AwkwardDouble(random), AwkwardDouble(random),
               centres[random() % std::size(centres)], RandomText(random, 8)};
  }
  log.frameCount = frames;
  const std::uint32_t firsts[] = {0, 2500, 4294967295u - 10, static_cast<std::uint32_t>(random())};
  for (std::uint32_t f = 0; f < frames; ++f) {
    SampleLogFrame frame;
    frame.firstSample = firsts[random() % std::size(firsts)];
    // Mostly short frames, so the files stay small; now and then a full or
    // over-full one.
    const std::uint32_t counts[] = {0, 1, static_cast<std::uint32_t>(random() % 40), 2500, 3000};
    frame.sampleCount = random() % 32 == 0 ? counts[random() % std::size(counts)] : static_cast<std::uint32_t>(random() % 12);
    for (std::uint32_t l = 0; l < channels; ++l) {
      Bytes codes(frame.sampleCount < 2500 ? frame.sampleCount : 2500);
      for (std::uint8_t& code : codes) code = static_cast<std::uint8_t>(random());
      frame.blockCodes.push_back(codes);
    }
    log.frames.push_back(frame);
  }
  return log;
}

TEST(LoggerEquivalence, SampleLogsMatchTheReferenceWriter) {
  std::mt19937_64 random(9);
  for (std::uint32_t channels = 0; channels <= 4; ++channels) {
    const std::uint32_t perChunk = channels == 0 ? 3 : 1048576 / (channels * 2560);
    for (const std::uint32_t frames : CountsAround(perChunk, random)) {
      ExpectSameWholeAndCutShort(SampleLogBytes(RandomSampleLog(random, channels, frames)), kSampleLogs,
                                 frames > 0 && channels > 0,
                                 std::to_string(channels) + " channels, " + std::to_string(frames) + " frames");
    }
  }
}

// The benchmark's logger workloads, small: the sine signals of real logs.
TEST(LoggerEquivalence, BenchmarkWorkloadsMatchTheReferenceWriter) {
  for (const char* name : {"W4", "W5"}) {
    Bytes bytes;
    ASSERT_TRUE(WorkloadBytes(name, std::string(name) == "W4" ? 3 : 5000, bytes));
    ExpectSameBothWays(bytes, std::string(name) == "W4" ? kSampleLogs : kMeasureLogs, name);
  }
}

}  // namespace
