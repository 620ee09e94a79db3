// tarnwick-convert on captures of every waveform layout, and on inputs too
// short to be any capture.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "samples.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#ifdef TARNWICK_CONVERT_BINARY

namespace {

using testing_support::ReadFileText;
using testing_support::ScratchDirectory;

// Runs the converter with `arguments` in the current directory; returns its
// exit status and leaves its standard output in events.txt.
int RunConvert(const std::string& arguments) {
  const std::string command = std::string("\"") + TARNWICK_CONVERT_BINARY + "\" --events " + arguments +
                              " >events.txt 2>errors.txt";
  const int status = std::system(command.c_str());
#ifdef _WIN32
  return status;
#else
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ConvertCli, ConvertsEveryWaveformLayout) {
  ScratchDirectory dir;
  std::string names;
  for (const SampleFile& file : DemoSamples(500)) {
    if (!file.name.ends_with(".bin")) continue;
    testing_support::WriteFileBytes(file.name, file.bytes);
    names += " " + file.name;
  }
  ASSERT_EQ(RunConvert(names), 0);
  const std::string events = ReadFileText("events.txt");
  EXPECT_EQ(CountOf(events, "started\n"), 4) << events;
  EXPECT_EQ(CountOf(events, "finished 0\n"), 4) << events;
  for (const char* name : {"legacy", "version2", "version3", "marked"}) {
    EXPECT_NE(ReadFileText(std::string(name) + "_Analog_Trace.csv").find("\r\nSecond,Volt"), std::string::npos)
        << name;
  }
}

TEST(ConvertCli, ASingleByteOrAnEmptyFileCannotBeRead) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("three.bin", {3});
  testing_support::WriteFileBytes("empty.bin", {});
  EXPECT_EQ(RunConvert("three.bin"), 5);
  EXPECT_EQ(ReadFileText("events.txt"), "started\nprogress 0\nfinished 5\n");
  EXPECT_EQ(RunConvert("empty.bin"), 5);
  EXPECT_EQ(ReadFileText("events.txt"), "started\nprogress 0\nfinished 5\n");
}

}  // namespace

#endif
