// How often one conversion opens its input: an export opens it once (the
// probe that recognises it and every read of the capture model share one
// open file), a classic conversion twice (the probe, then its reader).
#include <gtest/gtest.h>

#include <string>

#include "capture/capture.h"
#include "job/job_request.h"
#include "platform/platform.h"
#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::ScratchDirectory;

class Silent : public ConversionStatusSink {
 public:
  void Post(std::int32_t, std::int32_t) override {}
};

// Opens of inputs during `run`.
template <typename Run>
std::uint64_t OpensDuring(Run run) {
  const std::uint64_t before = platform::InputOpens();
  run();
  return platform::InputOpens() - before;
}

TEST(InputOpens, EachConversionOpensItsInputAtMostTwice) {
  ScratchDirectory dir;
  struct Format {
    const char* name;
    std::uint64_t opens;
  };
  const Format formats[] = {{"csv", 1}, {"npz", 1}, {"mat", 1}, {"wav", 1}, {"sigrok", 1}, {"classic", 2}};
  for (const SampleFile& file : DemoSamples(300)) {
    const std::string input = dir.File(file.name);
    testing_support::WriteFileBytes(input, file.bytes);
    for (const Format& format : formats) {
      options::OptionValues values{{"format", format.name}};
      if (format.name != std::string("classic")) values["overwrite"] = "1";
      JobResult result;
      Silent sink;
      const std::uint64_t opens =
          OpensDuring([&] { result = RunJob(JobRequest{input, dir.path().string(), values}, sink); });
      EXPECT_EQ(result.code, RC_OK) << file.name << " " << format.name << ": " << result.message;
      EXPECT_EQ(opens, format.opens) << file.name << " " << format.name;
    }
  }
}

// The model read through a reader kept open: the facts, the row count of a
// sample log and every stream take the one open; a stream by path opens the
// input for itself.
TEST(InputOpens, AnOpenReaderServesEveryStream) {
  ScratchDirectory dir;
  for (const SampleFile& file : DemoSamples(50)) {
    const std::string input = dir.File(file.name);
    testing_support::WriteFileBytes(input, file.bytes);
    std::shared_ptr<const capture::CaptureReader> reader;
    capture::CaptureInfo info;
    std::size_t rows = 0;
    const std::uint64_t opens = OpensDuring([&] {
      info = capture::ReadCaptureInfo(input.c_str(), reader);
      for (std::size_t g = 0; g < info.groups.size(); ++g) {
        ASSERT_EQ(capture::CountGroupRows(*reader, info, g), RC_OK) << file.name;
        capture::SampleRequest request;
        request.group = g;
        request.rowsPerPiece = 7;
        ASSERT_EQ(capture::StreamSamples(*reader, info, request, [&](const capture::SamplePiece& piece) {
          rows += piece.rows;
          return true;
        }), RC_OK) << file.name;
      }
    });
    ASSERT_EQ(info.code, RC_OK) << file.name;
    EXPECT_EQ(opens, 1u) << file.name;
    std::size_t expected = 0;
    for (const capture::GroupInfo& group : info.groups) expected += group.rows;
    EXPECT_EQ(rows, expected) << file.name;

    capture::SampleRequest request;
    EXPECT_EQ(OpensDuring([&] {
      EXPECT_EQ(capture::StreamSamples(input.c_str(), info, request, [](const capture::SamplePiece&) { return true; }),
                RC_OK);
    }), 1u) << file.name;
  }
}

}  // namespace
