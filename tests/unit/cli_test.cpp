// tarnwick-convert as a script uses it: the event lines and the exit status.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "samples.h"
#include "test_support.h"

#ifdef TARNWICK_HAS_CONVERTER

namespace {

using testing_support::RunConverter;
using testing_support::ScratchDirectory;
using testing_support::ShellQuote;

TEST(ConverterCli, EventsOfFailingFiles) {
  ScratchDirectory dir;
  testing_support::WriteFileText("notes.txt", "not a capture at all");
  struct Case {
    std::string argument;
    std::string events;
    int status;
  };
  const Case cases[] = {
      {"''", "started\nfinished 4\n", 4},
      {"missing.bin", "started\nfinished 4\n", 4},
      {"notes.txt", "started\nprogress 0\nfinished 5\n", 5},
  };
  for (const Case& c : cases) {
    const auto run = RunConverter("--events " + c.argument);
    EXPECT_EQ(run.output, c.events) << c.argument;
    EXPECT_EQ(run.status, c.status) << c.argument;
  }
}

TEST(ConverterCli, ConvertsALegacyCaptureWithEveryNotification) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(250000)));
  const auto run = RunConverter("--events scope.bin");
  EXPECT_EQ(run.status, 0);
  // Analog, digital and math files of 250000 rows each: three writes apiece.
  EXPECT_EQ(run.output,
            "started\nprogress 0\n"
            "progress 38\nprogress 79\nprogress 99\nprogress 38\nprogress 79\nprogress 99\n"
            "progress 38\nprogress 79\nprogress 99\nfinished 0\n");
  EXPECT_TRUE(std::filesystem::exists("scope_Analog_Trace.csv"));
}

TEST(ConverterCli, WritesIntoTheDirectoryGivenAndReportsTheFirstFailure) {
  ScratchDirectory dir;
  std::filesystem::create_directory("out");
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(100)));
  const auto run = RunConverter("-C out missing.bin scope.bin ''");
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.output, "missing.bin: Failed to open binary file.\nscope.bin: Convert finished!\n: Failed to open binary file.\n");
  EXPECT_TRUE(std::filesystem::exists("out/scope_Analog_Trace.csv"));
  EXPECT_FALSE(std::filesystem::exists("scope_Analog_Trace.csv"));
}

TEST(ConverterCli, UsageErrorsExitWithTwo) {
  ScratchDirectory dir;
  EXPECT_EQ(RunConverter("").status, 2);
  EXPECT_EQ(RunConverter("--no-such-option x.bin").status, 2);
  EXPECT_EQ(RunConverter("-C " + ShellQuote("no such dir") + " x.bin").status, 2);
  EXPECT_EQ(RunConverter("--help").status, 0);
}

}  // namespace

#endif
