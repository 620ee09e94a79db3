// The conversion job: output path, family tests, the notifications it posts.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "job/conversion_job.h"
#include "job/result_code.h"
#include "job/status.h"
#include "platform/platform.h"
#include "platform/truncate.h"
#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::Notification;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;
using testing_support::WriteFileText;

std::string Sep() { return std::string(1, platform::kFolderSeparator); }

TEST(MakeOutputPath, ReplacesTheLastExtensionInTheCurrentDirectory) {
  ScratchDirectory dir;
  const std::string cwd = *platform::CurrentDirectory();
  struct Case {
    std::string input;
    int result;
    std::string output;
  };
  const std::vector<Case> cases = {
      {Sep() + "data" + Sep() + "run.mlg", 0, cwd + Sep() + "run.csv"},
      {Sep() + "data" + Sep() + "a.b.mlg", 0, cwd + Sep() + "a.b.csv"},
      {Sep() + "x.mlg" + Sep() + "run.slg", 0, cwd + Sep() + "run.csv"},
      {Sep() + "data" + Sep() + "wave.bin", 0, cwd + Sep() + "wave.csv"},
      {"run.mlg", 1, ""},
      {Sep() + "data.d" + Sep() + "run", 1, ""},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(MakeOutputPath(out, c.input.c_str()), c.result) << c.input;
    EXPECT_EQ(out, c.output) << c.input;
  }
  std::string out;
  EXPECT_EQ(MakeOutputPath(out, nullptr), 1);
}

TEST(FamilyTests, NeedTheSubstringAndTheMagicWithItsTerminator) {
  ScratchDirectory dir;
  WriteFileText("run.mlg", std::string("MSLG\0xyz", 8));
  WriteFileText("RUN.MLG", std::string("MSLG\0xyz", 8));
  WriteFileText("run.slg", std::string("SPLG\0\0\0\0", 8));
  WriteFileText("bad.mlg", std::string("MSLGX\0\0\0", 8));
  WriteFileText("short.mlg", std::string("MSLG\0", 5));
  std::filesystem::create_directory("x.mlg");
  WriteFileText(dir.File("x.mlg") + Sep() + "run.slg", std::string("MSLG\0\0\0\0", 8));

  EXPECT_TRUE(IsMeasureLogFile(dir.File("run.mlg").c_str()));
  EXPECT_FALSE(IsMeasureLogFile(dir.File("RUN.MLG").c_str()));
  EXPECT_FALSE(IsMeasureLogFile(dir.File("run.slg").c_str()));
  EXPECT_TRUE(IsSampleLogFile(dir.File("run.slg").c_str()));
  EXPECT_FALSE(IsMeasureLogFile(dir.File("bad.mlg").c_str()));
  EXPECT_FALSE(IsMeasureLogFile(dir.File("short.mlg").c_str()));
  EXPECT_FALSE(IsMeasureLogFile(dir.File("missing.mlg").c_str()));
  EXPECT_TRUE(IsMeasureLogFile((dir.File("x.mlg") + Sep() + "run.slg").c_str()));
}

TEST(ReportProgress, PostsTheTruncatedPercentOfTheSinglePrecisionFraction) {
  RecordingSink sink;
  for (float fraction : {0.0f, 0.29f, 0.39f, 0.5f, 1.0f}) ReportProgress(fraction);
  EXPECT_EQ(sink.Progress(), (std::vector<std::int32_t>{0, 28, 38, 50, 100}));
}

TEST(ResultCodeText, GivesTheFixedTexts) {
  EXPECT_EQ(ResultCodeText(RC_BAD_WAVEFORM_PARAMETER), u"Incorrent waveform parameter.");
  EXPECT_EQ(ResultCodeText(RC_OPEN_FAILED), u"Failed to open binary file.");
  EXPECT_EQ(ResultCodeText(RC_WRITE_FAILED), u"Failed to write output file.");
  EXPECT_EQ(ResultCodeText(RC_OK), u"No error.");
  EXPECT_EQ(ResultCodeText(9), u"No error.");
  EXPECT_EQ(ResultCodeText(-1), u"No error.");
}

std::vector<Notification> RunJob(const std::string& path) {
  RecordingSink sink;
  SetJobInputPath(path);
  EXPECT_EQ(ConversionWorker(), 0);
  return sink.Notifications();
}

TEST(ConversionWorker, PostsStartedFirstAndFinishedLast) {
  ScratchDirectory dir;
  EXPECT_EQ(RunJob(""), (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_FINISHED, RC_OPEN_FAILED}}));
  EXPECT_EQ(RunJob(dir.File("missing.bin")),
            (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_FINISHED, RC_OPEN_FAILED}}));
  WriteFileText("notes.txt", "not a capture");
  EXPECT_EQ(RunJob(dir.File("notes.txt")),
            (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_PROGRESS, 0}, {STATUS_FINISHED, RC_READ_FAILED}}));
}

TEST(ConversionWorker, ConvertsALegacyCaptureOnItsOwnThread) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(1000)));
  RecordingSink sink;
  SetJobInputPath(dir.File("scope.bin"));
  StartConversionJob();
  for (int waited = 0; waited < 1000; ++waited) {
    const auto posted = sink.Notifications();
    if (!posted.empty() && posted.back().kind == STATUS_FINISHED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto posted = sink.Notifications();
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted.front(), (Notification{STATUS_STARTED, 0}));
  EXPECT_EQ(posted.back(), (Notification{STATUS_FINISHED, RC_OK}));
  EXPECT_TRUE(std::filesystem::exists("scope_Analog_Trace.csv"));
  EXPECT_TRUE(std::filesystem::exists("scope_Digital_Trace.csv"));
  EXPECT_TRUE(std::filesystem::exists("scope_Math_Trace.csv"));
}

TEST(Truncation, FollowsTheX86ConversionInstructions) {
  EXPECT_EQ(platform::TruncateToInt32(1399.9999), 1399);
  EXPECT_EQ(platform::TruncateToInt32(-2.5), -2);
  EXPECT_EQ(platform::TruncateToInt32(3e9), INT32_MIN);
  EXPECT_EQ(platform::TruncateToInt32(std::nan("")), INT32_MIN);
  EXPECT_EQ(platform::TruncateToInt64Low32(4294967297.0), 1);
  EXPECT_EQ(platform::TruncateToInt64Low32(-1.0), -1);
  EXPECT_EQ(platform::TruncateToInt64Low32(1e30), 0);
  EXPECT_EQ(platform::TruncateToInt64Low32(std::nan("")), 0);
}

}  // namespace
