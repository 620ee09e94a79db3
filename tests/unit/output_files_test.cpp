// The platform's output files, on every system: temporaries under names of
// their own run, recognised by their pattern, swept only when no writer holds
// them; a rename that never replaces unless asked; the names an export may
// take away as an earlier export's leftovers.
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/output_files.h"
#include "platform/output_names.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;
using testing_support::WriteFileText;

TEST(OutputFiles, TemporaryNamesAreTheRunsOwnAndFitWhereTheFinalNameFits) {
  std::set<std::string> seen;
  for (std::uint64_t random : {0ull, 1ull, 0xfedcba9876543210ull}) {
    const std::string name = names::TemporaryName("run_analog.csv", random);
    EXPECT_TRUE(name.starts_with(".run_analog.csv.tw")) << name;
    EXPECT_TRUE(names::IsTemporaryName(name)) << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 3u);
  const std::string longest(250, 'x');
  EXPECT_LE(names::TemporaryName(longest, 7).size(), 255u);
  // A name cut inside a character keeps the character whole ("é" is two bytes).
  std::string accented(229, 'x');
  accented += "\xC3\xA9.csv";
  const std::string cut = names::TemporaryName(accented, 7);
  EXPECT_EQ(cut.find("\xC3.tw"), std::string::npos) << cut;
  for (const char* other : {".run_analog.csv.part", "run_analog.csv", ".run.csv.tw0123.part",
                            ".run.csv.twXYZ3456789abcdef.part", ".run.csv.tw0123456789ABCDEF.part"}) {
    EXPECT_FALSE(names::IsTemporaryName(other)) << other;
  }
}

TEST(OutputFiles, ExportFileNamesAreTheInputsOwnAndNeverClassic) {
  const std::pair<const char*, bool> cases[] = {
      {"run_info.json", true},        {"run.npz", true},           {"run.mat", true},
      {"run.png", true},              {"run_analog.csv", true},    {"run_math_F1.csv", true},
      {"run_analog_part4.csv", true}, {"run_analog.wav", true},    {"run_Analog_Trace.csv", false},
      {"run_Math_Trace.csv", false},  {"run.csv", false},          {"run.bin", false},
      {"other_analog.csv", false},    {"run_../x.csv", false},     {"run_a/b.csv", false},
      {"run_analog.txt", false},      {"run_.csv", false},         {"notes.txt", false}};
  for (const auto& [name, own] : cases) EXPECT_EQ(names::IsExportFileName("run", name), own) << name;
}

// A dead writer's temporary (nothing holds it) goes; a live one's stays.
TEST(OutputFiles, StaleTemporariesGoAndLiveOnesStay) {
  ScratchDirectory dir;
  const std::string folder = dir.path().string();
  platform::TemporaryFile live;
  int error = 0;
  ASSERT_TRUE(live.Create(folder, "run_analog.csv", error)) << error;
  ASSERT_TRUE(live.Write("rows\r\n", 6, error));
  const std::string dead = names::TemporaryName("run_digital.csv", 42);
  WriteFileText(dead, "left by a run that was killed");
  WriteFileText(".run_math.csv.part", "not ours: another pattern");
  platform::RemoveStaleTemporaries(folder);
  EXPECT_FALSE(fs::exists(dead));
  const std::string livePath = live.Path();
  EXPECT_TRUE(fs::exists(livePath));
  EXPECT_TRUE(fs::exists(".run_math.csv.part"));
  live.Close();  // never renamed: removed
  EXPECT_FALSE(fs::exists(livePath));
}

// The rename refuses a name that is taken unless it replaces; a temporary
// never renamed leaves nothing behind.
TEST(OutputFiles, TheRenameReplacesOnlyWhenAsked) {
  ScratchDirectory dir;
  const std::string folder = dir.path().string();
  WriteFileText("run.npz", "the user's");
  {
    platform::TemporaryFile file;
    int error = 0;
    ASSERT_TRUE(file.Create(folder, "run.npz", error));
    ASSERT_TRUE(file.Write("new", 3, error));
    EXPECT_FALSE(file.RenameTo(dir.File("run.npz"), false, error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(ReadFileText("run.npz"), "the user's");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  platform::TemporaryFile file;
  int error = 0;
  ASSERT_TRUE(file.Create(folder, "run.npz", error));
  ASSERT_TRUE(file.Write("new", 3, error));
  ASSERT_TRUE(file.WriteAt(0, "N", 1, error));
  EXPECT_TRUE(file.RenameTo(dir.File("run.npz"), true, error)) << error;
  file.Close();
  EXPECT_EQ(ReadFileText("run.npz"), "New");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
