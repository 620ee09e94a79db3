// File names as a user picks them: names outside ASCII, and on Windows the
// '/' that a typed path may use instead of '\'.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_names.h"
#include "platform/platform.h"
#include "samples.h"
#include "test_support.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using testing_support::ScratchDirectory;

ConversionOptions JobOptions() {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  return options;
}

std::string InCurrentDirectory(const std::string& name) {
  return *platform::CurrentDirectory() + platform::kFolderSeparator + name;
}

// The whole file, or "(missing)" when it cannot be opened; read through the
// same narrow path functions the converters use.
std::string NarrowFileText(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "(missing)";
  std::string text;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  std::fclose(file);
  return text;
}

std::string ConvertedAnalogText(const std::string& inputPath, const std::string& baseName) {
  ConversionOptions options = JobOptions();
  EXPECT_EQ(ConvertWaveform(options, inputPath.c_str()), RC_OK) << inputPath;
  return NarrowFileText(InCurrentDirectory(baseName + "_Analog_Trace.csv"));
}

// "Omega-measurement" in Greek and Chinese letters: no single legacy code
// page holds both.
constexpr char8_t kWideName[] = u8"\u03A9mega-\u6E2C\u5B9A";

std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

TEST(FileNames, NameOutsideAsciiConvertsLikeAnAsciiName) {
  ScratchDirectory dir;
  const Bytes capture = LegacyCaptureBytes(DemoLegacyCapture(200));
  // Made and checked under their true names, through the wide file names of
  // the system; the converters see the names only as narrow paths.
  const std::u8string wide = kWideName;
  testing_support::WriteFileBytes(dir.path() / "plain.bin", capture);
  testing_support::WriteFileBytes(dir.path() / (wide + u8".bin"), capture);

  const std::string plain = ConvertedAnalogText(InCurrentDirectory("plain.bin"), "plain");
  ConversionOptions options = JobOptions();
  ASSERT_EQ(ConvertWaveform(options, InCurrentDirectory(Utf8(wide + u8".bin")).c_str()), RC_OK);
  EXPECT_EQ(testing_support::ReadFileText(dir.path() / (wide + u8"_Analog_Trace.csv")), plain);
}

TEST(FileNames, PathsOfACommandLineTurnAbsoluteAsEachOnItsOwn) {
  ScratchDirectory dir;
  const std::vector<std::string> typed = {"run.bin",       "sub/run.bin", "./run.bin", "../up.bin", "",
                                          Utf8(kWideName), InCurrentDirectory("there.bin")};
  const std::vector<std::string> absolute = platform::AbsolutePaths(typed);
  ASSERT_EQ(absolute.size(), typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(absolute[i], platform::AbsolutePath(typed[i])) << typed[i];
  EXPECT_EQ(absolute[0], InCurrentDirectory("run.bin"));
}

#ifdef _WIN32

TEST(FileNames, TheProgramRunsWithUtf8AsItsAnsiCodePage) { EXPECT_EQ(GetACP(), 65001u); }

TEST(FileNames, ForwardSlashSeparatesFoldersInATypedPath) {
  ScratchDirectory dir;
  std::string out;
  ASSERT_EQ(MakeOutputPath(out, "C:/data/run.x.mlg"), 0);
  EXPECT_EQ(out, InCurrentDirectory("run.x.csv"));

  ConversionOptions options;
  EXPECT_EQ(MakeBaseName(options, "C:\\scope/sub\\run1.bin"), "run1");
  EXPECT_EQ(MakeBaseName(options, "C:\\scope\\sub/run2.bin"), "run2");
}

TEST(FileNames, CaptureTypedWithForwardSlashesWritesIntoTheCurrentDirectory) {
  ScratchDirectory dir;
  ASSERT_TRUE(WriteFileBytes(InCurrentDirectory("run1.bin"), LegacyCaptureBytes(DemoLegacyCapture(200))));
  std::string typed = InCurrentDirectory("run1.bin");
  for (char& c : typed) {
    if (c == '\\') c = '/';
  }
  EXPECT_NE(ConvertedAnalogText(typed, "run1"), "(missing)");
}

#endif

}  // namespace
