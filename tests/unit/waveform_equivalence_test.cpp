// The waveform writer against the straightforward reference writer (one
// snprintf per number): random captures of every layout, converted by each in
// its own folder, must give the same files byte for byte, the same result and
// the same notifications.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/status.h"
#include "reference_waveform.h"
#include "samples.h"
#include "test_support.h"
#include "waveform/csv_writer.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

namespace {

using testing_support::Notification;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;

// A notification and how many bytes the output files held when it was posted.
struct RecordedPost {
  Notification notification;
  std::uintmax_t bytesWritten;
  bool operator==(const RecordedPost&) const = default;
};

// Records every notification with the bytes written so far (the waveform
// files are unbuffered, so that is what each write has stored).
class PostRecorder : public ConversionStatusSink {
 public:
  PostRecorder(const std::filesystem::path& folder, const std::string& input)
      : folder_(folder), input_(input), own_(this) {}
  void Post(std::int32_t kind, std::int32_t value) override {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.path().filename() != input_) bytes += entry.file_size();
    }
    posts.push_back({{kind, value}, bytes});
  }
  std::vector<RecordedPost> posts;

 private:
  std::filesystem::path folder_;
  std::string input_;
  ThreadStatusSink own_;  // the converters called on this thread post here
};

struct Outcome {
  ResultCode result = RC_OK;
  std::vector<RecordedPost> posts;
  std::map<std::string, std::string> files;  // every output file by name
};

Outcome Convert(const Bytes& capture, WaveformWriter writer) {
  ScratchDirectory directory;
  PostRecorder recorder(directory.path(), "capture.bin");
  const std::string input = directory.File("capture.bin");
  testing_support::WriteFileBytes(input, capture);
  ConversionOptions options{7, 25, {}, {}, {}};
  Outcome outcome;
  outcome.result = ConvertWaveformWith(options, input.c_str(), writer);
  outcome.posts = recorder.posts;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    const std::string name = entry.path().filename().string();
    if (name != "capture.bin") outcome.files[name] = ReadFileText(entry.path());
  }
  return outcome;
}

// Where two texts first differ, with some context, instead of both texts whole.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 60 ? 0 : at - 60;
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) + ", first difference at " +
         std::to_string(at) + ":\n  writer:    " + actual.substr(from, 120) + "\n  reference: " +
         expected.substr(from, 120);
}

// mingw-w64's printf drops the sign of a NaN, which the writer keeps (see
// NumberText.NanKeepsItsSign). On Windows the reference's NaN cells are
// compared without their signs: each sign just before "NAN" or "nan" becomes
// a blank, which leaves every field its width.
std::string ComparableText(std::string text) {
#ifdef _WIN32
  for (const char* nan : {"NAN", "nan"}) {
    for (std::size_t at = text.find(nan); at != std::string::npos; at = text.find(nan, at + 3)) {
      if (at > 0 && (text[at - 1] == '+' || text[at - 1] == '-')) text[at - 1] = ' ';
    }
  }
#endif
  return text;
}

// Converts `capture` with both writers; returns the number of files compared.
std::size_t ExpectSameOutput(const Bytes& capture, const std::string& label) {
  const Outcome fast = Convert(capture, WriteWaveformCsv);
  const Outcome reference = Convert(capture, ReferenceWriteWaveformCsv);
  EXPECT_EQ(fast.result, reference.result) << label;
  EXPECT_TRUE(fast.posts == reference.posts) << label << ": the notifications or the writes they follow differ";
  EXPECT_EQ(fast.files.size(), reference.files.size()) << label;
  for (const auto& [name, text] : reference.files) {
    const auto found = fast.files.find(name);
    if (found == fast.files.end()) {
      ADD_FAILURE() << label << ": no " << name;
    } else if (ComparableText(found->second) != ComparableText(text)) {
      ADD_FAILURE() << label << ": " << name << " differs, " << FirstDifference(found->second, text);
    }
  }
  return reference.files.size();
}

// Random header values, sample codes and bits of every kind a capture may carry.
class RandomFields {
 public:
  explicit RandomFields(std::uint64_t seed) : random_(seed) {}

  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  std::uint32_t Below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_); }
  template <typename T>
  T Pick(std::initializer_list<T> choices) {
    return choices.begin()[Below(static_cast<std::uint32_t>(choices.size()))];
  }

  // Mostly ordinary numbers over many decades; now and then an extreme one.
  double Value() {
    if (Chance(0.08)) {
      return Pick<double>({0.0, -0.0, 1e300, -1e300, 1e-300, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
    }
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-4, 4)(random_));
    return Chance(0.2) ? -magnitude : magnitude;
  }
  double Positive() { return std::fabs(Value()); }
  // Anything from tiny to huge, so that times in fixed point run long.
  double Extreme() {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-30, 300)(random_));
    return Chance(0.5) ? -magnitude : magnitude;
  }
  // Mostly within the powers of 1000 the readers know; now and then past them.
  std::uint32_t Magnitude() { return Chance(0.05) ? Pick<std::uint32_t>({17, 0xFFFFFFFFu}) : Below(17); }
  std::int32_t Flag() { return Pick<std::int32_t>({0, 1, 1, 1, 2}); }
  std::int32_t DivisionCodes() { return Pick<std::int32_t>({25, 25, 6400, 1, 3, 0, -25}); }

  Bytes Codes(std::size_t bytes) {
    Bytes codes(bytes);
    for (std::uint8_t& code : codes) code = static_cast<std::uint8_t>(random_());
    return codes;
  }
  Bytes Bits(std::uint32_t points) { return Codes((std::size_t{points} + 7) / 8); }

 private:
  std::mt19937_64 random_;
};

// The fields that the legacy layout and layout versions 2 and 3 share, by
// the same names; `magnitudes` bounds the time scales' magnitudes.
template <typename Capture>
void RandomSharedFields(RandomFields& r, Capture& c, std::uint32_t points, std::uint32_t magnitudes) {
  c.recordLength = points;
  for (std::size_t k = 0; k < 4; ++k) {
    c.channelOn[k] = r.Flag();
    c.scaleValue[k] = r.Value();
    c.scaleMagnitude[k] = r.Magnitude();
    c.offsetValue[k] = r.Chance(0.5) ? 0.0 : r.Value();
    c.offsetMagnitude[k] = r.Magnitude();
    c.probeFactor[k] = r.Pick<double>({1, 10, 0.1, 1000});
  }
  c.horizontalScale = r.Positive();
  c.horizontalScaleMagnitude = r.Below(magnitudes);
  c.horizontalOffset = r.Chance(0.15) ? r.Extreme() : r.Chance(0.5) ? 0.0 : r.Value();
  c.horizontalOffsetMagnitude = r.Below(magnitudes);
  c.sampleRate = r.Chance(0.1) ? 0.0 : r.Positive();
  c.sampleRateMagnitude = r.Below(magnitudes);
  c.digitalOn = r.Flag();
  c.digitalRecordLength = r.Chance(0.7) ? points : r.Below(points + 20);
  c.digitalSampleRate = r.Chance(0.1) ? 0.0 : r.Positive();
  c.digitalSampleRateMagnitude = r.Below(magnitudes);
  for (std::size_t j = 0; j < 16; ++j) {
    c.lineOn[j] = r.Flag();
    c.lineBits[j] = r.Bits(c.digitalRecordLength);
  }
}

Bytes RandomLegacy(RandomFields& r, std::uint32_t points) {
  LegacyCapture c;
  RandomSharedFields(r, c, points, 14);
  if (c.channelOn[0] == 2) c.channelOn[0] = 4;  // 2 and 3 at byte 0 would choose another layout
  for (Bytes& codes : c.channelCodes) codes = r.Codes(points);
  c.mathOn = r.Flag();
  c.mathScale = r.Value();
  c.mathScaleMagnitude = r.Magnitude();
  c.mathOffset = r.Chance(0.5) ? 0.0 : r.Value();
  c.mathOffsetMagnitude = r.Magnitude();
  c.mathRecordLength = r.Chance(0.7) ? points : r.Below(points + 20);
  c.mathSampleInterval = r.Chance(0.9) ? r.Positive() * 1e-6 : r.Extreme();
  c.mathCodes = r.Codes(c.mathRecordLength);
  return LegacyCaptureBytes(c);
}

Bytes RandomVersion(RandomFields& r, std::uint32_t points, std::int32_t version) {
  VersionCapture c;
  RandomSharedFields(r, c, points, 17);
  c.version = version;
  c.wideSamples = r.Chance(0.5) ? 1 : 0;
  const std::size_t codeBytes = c.wideSamples != 0 ? 2 : 1;
  c.filler = static_cast<std::uint8_t>(r.Below(256));
  c.horizontalDivisions = r.Pick<std::int32_t>({14, 14, 10, 12, 0});
  for (std::size_t k = 0; k < 4; ++k) {
    c.codesPerDivision[k] = r.DivisionCodes();
    c.channelCodes[k] = r.Codes(points * codeBytes);
    c.mathOn[k] = r.Flag();
    c.mathScaleValue[k] = r.Value();
    c.mathScaleMagnitude[k] = r.Magnitude();
    c.mathOffsetValue[k] = r.Chance(0.5) ? 0.0 : r.Value();
    c.mathOffsetMagnitude[k] = r.Magnitude();
    c.mathRecordLength[k] = r.Chance(0.4) ? points : r.Below(points + 20);
    c.mathSampleInterval[k] = r.Chance(0.9) ? r.Positive() * 1e-6 : r.Extreme();
    c.mathCodes[k] = r.Codes(c.mathRecordLength[k] * codeBytes);
  }
  if (r.Chance(0.3)) c.mathSampleInterval.fill(c.mathSampleInterval[0]);  // channels that share their times
  c.mathCodesPerDivision = r.DivisionCodes();
  return VersionCaptureBytes(c);
}

Bytes RandomMarked(RandomFields& r, std::uint32_t points) {
  MarkedCapture c;
  c.recordLength = static_cast<std::int32_t>(points);
  c.digitalRecordLength = static_cast<std::int32_t>(r.Chance(0.7) ? points : r.Below(points + 20));
  c.digitalFlag = r.Pick<std::int32_t>({0, 1, 1, 5});
  for (std::size_t n = 0; n < 16; ++n) {
    c.lineOn[n] = static_cast<std::uint8_t>(r.Flag());
    c.lineBits[n] = r.Bits(static_cast<std::uint32_t>(c.digitalRecordLength));
  }
  for (std::size_t i = 0; i < 4; ++i) {
    c.channelOn[i] = static_cast<std::uint8_t>(r.Flag());
    c.scaleMillivolts[i] = static_cast<float>(r.Value());
    c.positionCode[i] = static_cast<std::int32_t>(r.Below(512)) - 128;
    c.channelCodes[i] = r.Codes(points);
  }
  c.horizontalScaleMicroseconds = static_cast<float>(r.Chance(0.9) ? r.Positive() : r.Value());
  c.horizontalCentreMicroseconds = static_cast<float>(r.Chance(0.5) ? 0.0 : r.Value());
  return MarkedCaptureBytes(c);
}

Bytes RandomCapture(RandomFields& r, int layout, std::uint32_t points) {
  switch (layout % 4) {
    case 0: return RandomLegacy(r, points);
    case 1: return RandomVersion(r, points, 2);
    case 2: return RandomVersion(r, points, 3);
    default: return RandomMarked(r, points);
  }
}

TEST(WaveformEquivalence, SmallCapturesOfEveryLayout) {
  RandomFields r(20261216);
  std::size_t files = 0;
  for (int i = 0; i < 80 && !HasFailure(); ++i) {
    const std::uint32_t points =
        r.Chance(0.5) ? r.Pick<std::uint32_t>({0, 1, 2, 7, 8, 9, 15, 16, 17, 100, 101}) : r.Below(3000);
    files += ExpectSameOutput(RandomCapture(r, i, points),
                              "capture " + std::to_string(i) + " of " + std::to_string(points) + " points");
  }
  // Most captures convert: the comparison is not of empty folders.
  EXPECT_GT(files, 120u);
}

// Chunks of 100000 rows: a last chunk of one row, none, or one short; math
// channels of different lengths around the boundary.
TEST(WaveformEquivalence, RowCountsAroundTheChunkSize) {
  RandomFields r(1216);
  const std::uint32_t counts[] = {100001, 99999, 100000, 200001};
  std::size_t files = 0;
  for (int i = 0; i < 4 && !HasFailure(); ++i) {
    files += ExpectSameOutput(RandomCapture(r, i, counts[i]), "capture of " + std::to_string(counts[i]) + " points");
  }
  EXPECT_GE(files, 4u);
}

// Times thousands of characters long in chunks formatted in parts: a part
// outgrows its share of the chunk's text and the chunk is formatted again.
TEST(WaveformEquivalence, HugeTimesInLargeChunks) {
  constexpr std::uint32_t kPoints = 20000;
  LegacyCapture c;
  c.recordLength = kPoints;
  c.channelOn = {1, 0, 0, 1};
  c.channelCodes[0] = SineCodes8(kPoints, 3, 100);
  c.channelCodes[3] = SineCodes8(kPoints, 5, 60);
  c.horizontalOffset = 1e200;
  c.sampleRate = 1;
  c.sampleRateMagnitude = 10;
  c.digitalOn = 1;
  c.digitalRecordLength = kPoints;
  c.lineOn[2] = 1;
  c.lineBits[2] = SquareBits(kPoints, 7);
  EXPECT_EQ(ExpectSameOutput(LegacyCaptureBytes(c), "huge times"), 2u);
}

}  // namespace
