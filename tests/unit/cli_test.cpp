// tarnwick-convert as a script uses it: the event lines and the exit status.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "tarnwick_version.h"
#include "samples.h"
#include "test_support.h"

#ifdef TARNWICK_HAS_CONVERTER

#include <sys/stat.h>

namespace {

using testing_support::RunConverter;
using testing_support::ScratchDirectory;
using testing_support::ShellQuote;

// The relative names work because the ScratchDirectory becomes the current directory. A file that
// cannot be opened goes from started straight to finished 4, while one that opens but cannot be
// read as a capture reports progress 0 first and then finishes with 5.
TEST(ConverterCli, EventsOfFailingFiles) {
  ScratchDirectory dir;
  testing_support::WriteFileText("notes.txt", "not a capture at all");
  struct Case {
    std::string argument;
    std::string events;
    int status;
  };
  // The command line goes through a shell, so the quoted pair is what makes an empty file name
  // arrive as an argument. The exit status repeats the code of the finished line.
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
  // The percentages climb from 38 to 99 for one output file and start again with the next, so a
  // listener must not expect them to rise steadily over the whole job.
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
  // A failing file does not end the run: missing.bin comes first and scope.bin is still converted.
  // The inputs are found from the current directory; -C moves just the outputs.
  const auto run = RunConverter("-C out missing.bin scope.bin ''");
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.output, "scope.bin: Convert finished!\n");
  // The last argument is an empty name, so its line begins with the colon.
  EXPECT_EQ(run.errors, "missing.bin: Failed to open binary file.\n: Failed to open binary file.\n");
  EXPECT_TRUE(std::filesystem::exists("out/scope_Analog_Trace.csv"));
  EXPECT_FALSE(std::filesystem::exists("scope_Analog_Trace.csv"));
}

TEST(ConverterCli, UsageErrorsExitWithTwo) {
  ScratchDirectory dir;
  EXPECT_EQ(RunConverter("").status, 2);
  EXPECT_EQ(RunConverter("--no-such-option x.bin").status, 2);
  // Unquoted, the shell would split the name: -C would get "no", and "such" and "dir" would become
  // further input files.
  EXPECT_EQ(RunConverter("-C " + ShellQuote("no such dir") + " x.bin").status, 2);
  EXPECT_EQ(RunConverter("--help").status, 0);
}

// Results of failed files go to standard error whatever the options; --quiet
// drops only the "Convert finished!" lines, --events keeps standard output
// for the notifications.
TEST(ConverterCli, FailuresGoToStandardErrorAndQuietHidesOnlySuccess) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(10)));
  struct Case {
    std::string options;
    std::string output;
    std::string errors;
  };
  // The second file is missing in each case, so the status stays 4 although the first one
  // converts. With --events the success line moves to standard error, where --quiet can still drop
  // it.
  const Case cases[] = {
      {"", "scope.bin: Convert finished!\n", "missing.bin: Failed to open binary file.\n"},
      {"--quiet", "", "missing.bin: Failed to open binary file.\n"},
      {"--events",
       "started\nprogress 0\nprogress 89\nfinished 0\nstarted\nfinished 4\n",
       "scope.bin: Convert finished!\nmissing.bin: Failed to open binary file.\n"},
      {"--events --quiet", "started\nprogress 0\nprogress 89\nfinished 0\nstarted\nfinished 4\n",
       "missing.bin: Failed to open binary file.\n"},
  };
  for (const Case& c : cases) {
    const auto run = RunConverter(c.options + " scope.bin missing.bin");
    EXPECT_EQ(run.output, c.output) << c.options;
    EXPECT_EQ(run.errors, c.errors) << c.options;
    EXPECT_EQ(run.status, 4) << c.options;
  }
}

TEST(ConverterCli, VersionAndHelp) {
  ScratchDirectory dir;
  const auto version = RunConverter("--version");
  EXPECT_EQ(version.status, 0);
  // TARNWICK_VERSION has to be a string literal, because it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(version.output, "tarnwick-convert " TARNWICK_VERSION "\n");
  const auto help = RunConverter("--help");
  for (const char* option : {"--events", "--quiet", "--trace", "--directory", "--version", "--help", "Examples:"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
}

// A FIFO would keep an open waiting for a writer for ever: refused at once.
// A folder keeps its code (it opens here, and cannot be read).
TEST(ConverterCli, AFifoIsRefusedAtOnce) {
  ScratchDirectory dir;
  // Mode 0600 lets the owner read the pipe, so the refusal comes from the kind of file and not
  // from its permissions.
  ASSERT_EQ(mkfifo("pipe.bin", 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto run = RunConverter("--events pipe.bin");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(run.output, "started\nfinished 4\n");
  EXPECT_EQ(run.status, 4);
  std::filesystem::create_directory("folder.bin");
  // A folder on the command line stands for the files in it: none here.
  const auto folder = RunConverter("--events folder.bin");
  // With no file to convert no job starts, so there is not even a started line.
  EXPECT_EQ(folder.output, "");
  EXPECT_EQ(folder.status, 0);
}

// The rules of the families, end to end: upper-case log names convert; a log
// magic is never read as a capture; nothing written is never "finished".
TEST(ConverterCli, FamiliesAndFilesThatGiveNothing) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("LOG01.MLG", MeasureLogBytes(DemoMeasureLog(2, 10)));
  testing_support::WriteFileBytes("X.Slg", SampleLogBytes(DemoSampleLog(1, 1)));
  testing_support::WriteFileBytes("run", MeasureLogBytes(DemoMeasureLog(2, 10)));
  testing_support::WriteFileBytes("run.slg", MeasureLogBytes(DemoMeasureLog(2, 10)));
  // The fillers have to be long. The 20 bytes of text in EventsOfFailingFiles end with 5, a failed
  // read, while contents of some 4000 bytes get past that point and end with 6.
  testing_support::WriteFileText("picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4000, '\x7f'));
  std::string text;
  while (text.size() < 4000) text += "A text file long enough for the legacy header.\n";
  testing_support::WriteFileText("notes.txt", text);
  testing_support::WriteFileBytes("zeros.bin", Bytes(4096, 0));
  Bytes random(4096);
  std::uint32_t state = 12345;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The top eight
  // bits are taken because the low bits of such a generator repeat after short periods; the
  // unsigned product wraps by definition.
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  random[0] = 7;  // no layout's first word
  testing_support::WriteFileBytes("random.bin", random);
  VersionCapture v2 = DemoVersionCapture(100, 2);
  VersionCapture v3 = DemoVersionCapture(100, 3);
  // The headers stay well formed and just the channels are switched off, so these captures are
  // recognised and then have nothing to write, which is code 7 and not 6.
  for (VersionCapture* v : {&v2, &v3}) {
    v->channelOn = {};
    v->mathOn = {};
    v->digitalOn = 0;
  }
  testing_support::WriteFileBytes("v2.bin", VersionCaptureBytes(v2));
  testing_support::WriteFileBytes("v3.bin", VersionCaptureBytes(v3));
  MarkedCapture marked = DemoMarkedCapture(100);
  marked.channelOn = {};
  marked.digitalFlag = 0;
  testing_support::WriteFileBytes("marked.bin", MarkedCaptureBytes(marked));
  struct Case {
    std::string file;
    std::string events;
  };
  const Case cases[] = {
      {"LOG01.MLG", "finished 0"},
      {"X.Slg", "finished 0"},
      {"run", "finished 6"},
      {"run.slg", "finished 6"},
      {"picture.png", "finished 6"},
      {"notes.txt", "finished 6"},
      {"zeros.bin", "finished 6"},
      {"random.bin", "finished 6"},
      {"v2.bin", "finished 7"},
      {"v3.bin", "finished 7"},
      {"marked.bin", "finished 7"},
  };
  for (const Case& c : cases) {
    const auto run = RunConverter("--events " + c.file);
    // The output ends in a newline, so the search starts one character before it. For
    // "started\nfinished 6\n", 19 characters long, it starts at 17, finds the newline at 7 and
    // keeps "finished 6\n". With a single line rfind gives npos, and adding 1 wraps to 0, which
    // keeps the whole text.
    const std::string lastLine = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
    EXPECT_EQ(lastLine, c.events + "\n") << c.file;
    // A capture that fails after reading still says progress 0 first.
    if (c.file.ends_with(".bin") || c.file == "picture.png" || c.file == "notes.txt") {
      EXPECT_EQ(run.output, "started\nprogress 0\n" + c.events + "\n") << c.file;
    }
  }
  EXPECT_TRUE(std::filesystem::exists("LOG01.csv"));
  EXPECT_TRUE(std::filesystem::exists("X.csv"));
  // Eleven inputs and two CSV files make 13, so a failing file that left an empty or partial
  // output behind would show up here.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 13);  // the inputs and the two logs
}

}  // namespace

#endif
