// tarnwick-convert with several files: -j N, folder arguments and numbered
// events.
#include <filesystem>
#include <algorithm>
#include <map>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "samples.h"
#include "test_support.h"

#ifdef TARNWICK_HAS_CONVERTER

namespace {

namespace fs = std::filesystem;
using testing_support::RunConverter;
using testing_support::ScratchDirectory;

// Every file below `folder`, by relative path, with its contents.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] = testing_support::ReadFileText(entry.path());
    }
  }
  return files;
}

// Captures of every family, a text file and a missing one, in one folder.
void WriteMixedSet(const fs::path& folder) {
  fs::create_directories(folder);
  testing_support::WriteFileBytes(folder / "legacy.bin", LegacyCaptureBytes(DemoLegacyCapture(30000)));
  testing_support::WriteFileBytes(folder / "v2.bin", VersionCaptureBytes(DemoVersionCapture(20000, 2)));
  testing_support::WriteFileBytes(folder / "v3.bin", VersionCaptureBytes(DemoVersionCapture(500, 3)));
  testing_support::WriteFileBytes(folder / "marked.bin", MarkedCaptureBytes(DemoMarkedCapture(700)));
  testing_support::WriteFileBytes(folder / "run.mlg", MeasureLogBytes(DemoMeasureLog(3, 4000)));
  testing_support::WriteFileBytes(folder / "run2.slg", SampleLogBytes(DemoSampleLog(2, 3)));
  testing_support::WriteFileText(folder / "notes.bin", "not a capture at all");
}

const std::string kMixedArguments =
    "in/legacy.bin in/notes.bin in/v2.bin missing.bin in/run.mlg in/v3.bin in/run2.slg in/marked.bin";

TEST(BatchCli, TwoJobsAtOnceGiveTheFilesAndStatusOfOne) {
  ScratchDirectory dir;
  WriteMixedSet("in");
  fs::create_directory("one");
  fs::create_directory("two");
  const auto one = RunConverter("-j 1 -C one " + kMixedArguments);
  const auto two = RunConverter("-j 2 -C two " + kMixedArguments);
  EXPECT_EQ(one.status, 5);  // notes.bin, the first failure in input order
  EXPECT_EQ(two.status, one.status);
  // The results in input order, whatever order the jobs ended in.
  EXPECT_EQ(two.output, one.output);
  // Failures go to standard error, which the runner drops.
  EXPECT_EQ(one.output,
            "in/legacy.bin: Convert finished!\nin/v2.bin: Convert finished!\nin/run.mlg: Convert finished!\n"
            "in/v3.bin: Convert finished!\nin/run2.slg: Convert finished!\nin/marked.bin: Convert finished!\n");
  const auto files = FilesBelow("one");
  EXPECT_EQ(files.size(), 13u);  // run.csv and run2.csv
  EXPECT_EQ(FilesBelow("two"), files);
}

TEST(BatchCli, EventsCarryTheFileNumberWhenSeveralRunAtOnce) {
  ScratchDirectory dir;
  WriteMixedSet("in");
  const auto run = RunConverter("--events -j 3 in/v3.bin missing.bin in/marked.bin");
  EXPECT_EQ(run.status, 4);
  std::map<std::string, std::string> linesOf;  // file number -> its lines, in order
  std::size_t start = 0;
  while (start < run.output.size()) {
    const std::size_t end = run.output.find('\n', start);
    const std::string line = run.output.substr(start, end - start);
    const std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    linesOf[line.substr(0, space)] += line.substr(space + 1) + "\n";
    start = end + 1;
  }
  ASSERT_EQ(linesOf.size(), 3u);
  EXPECT_EQ(linesOf["2"], "started\nfinished 4\n");
  for (const char* number : {"1", "3"}) {
    EXPECT_EQ(linesOf[number].rfind("started\nprogress 0\n", 0), 0u) << linesOf[number];
    EXPECT_TRUE(linesOf[number].ends_with("progress 99\nfinished 0\n")) << linesOf[number];
  }
  // One file at a time: the lines stay as they were.
  EXPECT_EQ(RunConverter("--events -j 1 missing.bin").output, "started\nfinished 4\n");
}

TEST(BatchCli, AFolderStandsForTheFilesInItThatConvert) {
  ScratchDirectory dir;
  WriteMixedSet("in");
  testing_support::WriteFileText("in/readme.txt", "not converted");
  fs::create_directory("in/deeper");
  testing_support::WriteFileBytes("in/deeper/DEEP.BIN", LegacyCaptureBytes(DemoLegacyCapture(100)));
  fs::create_directory("flat");
  fs::create_directory("all");

  const auto flat = RunConverter("-C flat in");
  EXPECT_EQ(flat.status, 5);
  // Name order; the text file is no input, the subfolder is left alone
  // (notes.bin fails, on standard error).
  EXPECT_EQ(flat.output,
            "in/legacy.bin: Convert finished!\nin/marked.bin: Convert finished!\nin/run.mlg: Convert finished!\n"
            "in/run2.slg: Convert finished!\nin/v2.bin: Convert finished!\nin/v3.bin: Convert finished!\n");
  EXPECT_FALSE(fs::exists("flat/DEEP_Analog_Trace.csv"));

  const auto all = RunConverter("-r -j 2 -C all in");
  EXPECT_EQ(all.status, 5);
  EXPECT_EQ(all.output.rfind("in/deeper/DEEP.BIN: Convert finished!\n", 0), 0u) << all.output;
  EXPECT_TRUE(fs::exists("all/DEEP_Analog_Trace.csv"));
  auto withoutDeep = FilesBelow("all");
  withoutDeep.erase("DEEP_Analog_Trace.csv");
  withoutDeep.erase("DEEP_Digital_Trace.csv");
  withoutDeep.erase("DEEP_Math_Trace.csv");
  // Compared whole: a difference is named, not diffed (the files are large).
  EXPECT_TRUE(withoutDeep == FilesBelow("flat"));
}

// A folder that holds nothing to convert says so on standard error; the
// other inputs run, and the exit status is theirs.
TEST(BatchCli, AFolderWithNothingToConvertSaysSo) {
  ScratchDirectory dir;
  fs::create_directory("empty");
  fs::create_directory("notes");
  testing_support::WriteFileText("notes/readme.txt", "not converted");
  testing_support::WriteFileBytes("v2.bin", VersionCaptureBytes(DemoVersionCapture(100, 2)));

  const auto mixed = RunConverter("-q empty notes v2.bin");
  EXPECT_EQ(mixed.status, 0);
  EXPECT_EQ(mixed.errors, "empty: no files to convert\nnotes: no files to convert\n");
  EXPECT_TRUE(fs::exists("v2_Analog_Trace.csv"));

  const auto alone = RunConverter("empty");
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.output, "");
  EXPECT_EQ(alone.errors, "empty: no files to convert\n");
}

TEST(BatchCli, AJobCountMustBeACount) {
  ScratchDirectory dir;
  EXPECT_EQ(RunConverter("-j many x.bin").status, 2);
  EXPECT_EQ(RunConverter("-j -1 x.bin").status, 2);
  EXPECT_EQ(RunConverter("-j 0 missing.bin").status, 4);
}

}  // namespace

#endif

#include "job/batch_inputs.h"

TEST(BatchInputs, NamesInTheOrderPeopleReadThem) {
  std::vector<std::string> names = {"run10.bin", "run2.bin", "Run1.bin", "run1.bin", "run02.bin", "a/run3.bin",
                                    "run1.bin.bak"};
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"Run1.bin", "a/run3.bin", "run1.bin", "run1.bin.bak", "run02.bin",
                                             "run2.bin", "run10.bin"}));
  for (const char* name : {"x.bin", "X.BIN", "log.Mlg", "s.slg"}) EXPECT_TRUE(HasInputExtension(name)) << name;
  for (const char* name : {"x.csv", "bin", "x.bin.txt", ""}) EXPECT_FALSE(HasInputExtension(name)) << name;
}

#include "cli/progress_bar.h"

// The command line's bar says where the batch stands as the dialog's title
// does, in one terminal row: a long name keeps its end, in whole characters.
TEST(BatchBar, SaysWhereTheBatchStandsInOneRow) {
  EXPECT_EQ(BatchPlaceText(2, 12, "in/sub/run3.bin"), "3 of 12: run3.bin");
  EXPECT_EQ(ProgressBarText(40, BatchPlaceText(2, 12, "run3.bin")),
            "[################                        ]  40%  3 of 12: run3.bin");
  std::string name;
  for (int i = 0; i < 40; ++i) name += "\xE6\xB8\xAC\xE5\xAE\x9A";  // 測定
  for (const std::string& tail : {std::string("_end.bin"), std::string("_end.bin").substr(1)}) {
    const std::string line = ProgressBarText(100, BatchPlaceText(11, 12, name + tail));
    EXPECT_EQ(Utf8Columns(line), kBarColumns) << line;
    EXPECT_TRUE(line.ends_with(tail)) << line;
    const std::size_t cut = line.find("12 of 12: ...");
    ASSERT_NE(cut, std::string::npos) << line;
    const std::string kept = line.substr(cut + 13);
    EXPECT_EQ(kept.size() - tail.size(), 3 * (Utf8Columns(kept) - tail.size())) << "whole characters: " << line;
  }
}
