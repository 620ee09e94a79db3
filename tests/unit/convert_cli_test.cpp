// tarnwick-convert on captures of every waveform layout, and on inputs too
// short to be any capture.
#include <string>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "samples.h"
#include "test_support.h"

#ifdef TARNWICK_HAS_CONVERTER

namespace {

using testing_support::ReadFileText;
using testing_support::RunConverter;
using testing_support::ScratchDirectory;

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ConverterCli, ConvertsEveryWaveformLayout) {
  ScratchDirectory dir;
  const std::string names[] = {"legacy", "version2", "version3", "marked"};
  std::string arguments = "--events";
  for (const SampleFile& file : DemoSamples(500)) {
    if (!file.name.ends_with(".bin")) continue;
    testing_support::WriteFileBytes(file.name, file.bytes);
    arguments += " " + file.name;
  }
  const auto run = RunConverter(arguments);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountOf(run.output, "started\n"), 4) << run.output;
  EXPECT_EQ(CountOf(run.output, "finished 0\n"), 4) << run.output;
  for (const std::string& name : names) {
    EXPECT_NE(ReadFileText(name + "_Analog_Trace.csv").find("\r\nSecond,Volt"), std::string::npos) << name;
  }
}

// A single byte 3 selects layout version 3, an empty file the legacy layout:
// both are shorter than their header.
TEST(ConverterCli, ASingleByteOrAnEmptyFileCannotBeRead) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("three.bin", {3});
  testing_support::WriteFileBytes("empty.bin", {});
  for (const char* name : {"three.bin", "empty.bin"}) {
    const auto run = RunConverter(std::string("--events ") + name);
    EXPECT_EQ(run.status, 5) << name;
    EXPECT_EQ(run.output, "started\nprogress 0\nfinished 5\n") << name;
  }
}

}  // namespace

#endif
