// Converting into a folder others write into too (POSIX): no output opened
// through a link, two runs racing for one name never mixing their files, a
// dead writer's temporary swept and a live one's kept, two logs of one run
// never sharing their CSV, an earlier export's leftover parts taken away
// with --overwrite, and the system's reason for a name it refuses.
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "platform/output_names.h"
#include "samples.h"
#include "test_support.h"

#ifdef TARNWICK_HAS_CONVERTER

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::RunConverter;
using testing_support::ScratchDirectory;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : NamesIn(folder)) files[name] = ReadFileText(folder / name);
  return files;
}

Bytes Version2(std::uint32_t points) { return VersionCaptureBytes(DemoVersionCapture(points, 2)); }

struct LinkCase {
  const char* arguments;
  const char* link;  // where the link is planted
};

// A link where an output would go fails that input with 8 and a message
// naming it; what it leads to is never touched, with --overwrite too. A link
// of a temporary's pattern (or the old temporary name) is neither followed
// nor swept.
TEST(SharedFolder, NoOutputIsWrittenThroughALink) {
  const LinkCase cases[] = {
      {"--format csv run.bin", "run_math_F1.csv"},
      {"--format csv --overwrite run.bin", "run_info.json"},
      {"--format npz run.bin", "run.npz"},
      {"run.bin", "run_Digital_Trace.csv"},
      {"run.mlg", "run.csv"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    ScratchDirectory dir;
    WriteFileBytes("run.bin", Version2(300));
    WriteFileBytes("run.mlg", MeasureLogBytes(DemoMeasureLog(2, 50)));
    WriteFileText("target", "the user's own file");
    fs::create_symlink(dir.File("target"), c.link);
    const auto run = RunConverter(c.arguments);
    EXPECT_EQ(run.status, 8);
    EXPECT_NE(run.errors.find(std::string(c.link) + ": is a symbolic link; not written"), std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadFileText("target"), "the user's own file");
    EXPECT_TRUE(fs::is_symlink(c.link));
  }
  ScratchDirectory dir;
  WriteFileBytes("run.bin", Version2(300));
  WriteFileText("target", "the user's own file");
  const std::string planted[] = {".run_analog.csv.part", names::TemporaryName("run_analog.csv", 0)};
  for (const std::string& name : planted) fs::create_symlink(dir.File("target"), name);
  EXPECT_EQ(RunConverter("--quiet --format csv run.bin").status, 0);
  EXPECT_EQ(ReadFileText("target"), "the user's own file");
  for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(name)) << name;
}

// Runs two converters at once; their exit statuses.
std::pair<int, int> RunTwoAtOnce(const std::string& first, const std::string& second) {
  const std::string convert = testing_support::ConverterCommand();
  const std::string command = "(" + convert + " --quiet " + first + " 2>/dev/null; echo $? > status1) & (" + convert +
                              " --quiet " + second + " 2>/dev/null; echo $? > status2) & wait";
  if (std::system(command.c_str()) != 0) return {-1, -1};
  return {std::stoi(ReadFileText("status1")), std::stoi(ReadFileText("status2"))};
}

// Two runs racing for one set of names (a/run.bin and b/run.bin into one
// folder, in separate commands): without --overwrite one wins whole and the
// other fails with 8; with it every final file is whole, one run's or the
// other's. No temporary is left either way.
TEST(SharedFolder, TwoRunsRacingForOneNameNeverMixAFile) {
  ScratchDirectory dir;
  fs::create_directories("a");
  fs::create_directories("b");
  WriteFileBytes("a/run.bin", Version2(3000));
  WriteFileBytes("b/run.bin", Version2(5000));
  for (const char* side : {"a", "b"}) {
    fs::create_directories(std::string("alone-") + side);
    ASSERT_EQ(RunConverter(std::string("--quiet --format csv -C alone-") + side + " " + side + "/run.bin").status, 0);
  }
  const auto alone = [](const char* side) {
    std::map<std::string, std::string> files = FilesIn(std::string("alone-") + side);
    files.erase("run_info.json");  // names its input
    return files;
  };
  const std::map<std::string, std::string> a = alone("a");
  const std::map<std::string, std::string> b = alone("b");
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const bool overwrite = round % 2 == 1;
    fs::remove_all("out");
    fs::create_directories("out");
    const std::string options = std::string("--format csv ") + (overwrite ? "--overwrite " : "") + "-C out ";
    const auto [first, second] = RunTwoAtOnce(options + "a/run.bin", options + "b/run.bin");
    std::map<std::string, std::string> got = FilesIn("out");
    ASSERT_TRUE(got.contains("run_info.json"));
    got.erase("run_info.json");
    ASSERT_EQ(got.size(), a.size());
    if (!overwrite) {
      EXPECT_EQ(std::min(first, second), 0);
      EXPECT_EQ(std::max(first, second), 8);
      EXPECT_TRUE(got == (first == 0 ? a : b)) << "the files of the run that won";
      continue;
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    for (const auto& [name, bytes] : got) EXPECT_TRUE(bytes == a.at(name) || bytes == b.at(name)) << name;
  }
}

// A temporary of the pattern that no one holds is a killed run's: the next
// run into the folder removes it. One a live writer (a child process) holds
// locked stays.
TEST(SharedFolder, ADeadWritersTemporaryGoesALiveOnesStays) {
  ScratchDirectory dir;
  WriteFileBytes("run.bin", Version2(300));
  const std::string dead = names::TemporaryName("old_analog.csv", 1);
  const std::string live = names::TemporaryName("other_analog.csv", 2);
  WriteFileText(dead, "rows of a killed run");
  WriteFileText(live, "rows being written");
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int file = open(live.c_str(), O_WRONLY);
    char byte = flock(file, LOCK_EX) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(done[0], &byte, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_EQ(RunConverter("--quiet --format csv run.bin").status, 0);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  (void)!write(done[1], &byte, 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int end : {ready[0], ready[1], done[0], done[1]}) close(end);
  // Its writer gone, the next run takes it away.
  EXPECT_EQ(RunConverter("--quiet --format npz run.bin").status, 0);
  EXPECT_FALSE(fs::exists(live));
}

// run.mlg and run.slg in one run: the later fails with 8 naming the earlier,
// whose run.csv stays, with one job or two. Separate runs replace it.
TEST(SharedFolder, TwoLogsOfOneRunNeverShareTheirCsv) {
  ScratchDirectory dir;
  WriteFileBytes("run.mlg", MeasureLogBytes(DemoMeasureLog(2, 50)));
  WriteFileBytes("run.slg", SampleLogBytes(DemoSampleLog(2, 3)));
  for (const char* jobs : {"-j 1", "-j 2"}) {
    SCOPED_TRACE(jobs);
    fs::remove("run.csv");
    const auto run = RunConverter(std::string("--quiet ") + jobs + " run.mlg run.slg");
    EXPECT_EQ(run.status, 8);
    EXPECT_NE(run.errors.find("run.slg: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("CSV of run.mlg"), std::string::npos) << run.errors;
    EXPECT_TRUE(ReadFileText("run.csv").starts_with("File Type,MSLG\n"));
  }
  EXPECT_EQ(RunConverter("--quiet run.slg").status, 0);
  EXPECT_TRUE(ReadFileText("run.csv").starts_with("File Type,Sample logger\n"));
}

// With --overwrite, the parts an earlier export listed that this one does
// not write again go with the commit; whatever else its list names stays.
TEST(SharedFolder, OverwriteTakesAwayAnEarlierExportsLeftoverParts) {
  ScratchDirectory dir;
  WriteFileBytes("run.bin", Version2(1000));
  ASSERT_EQ(RunConverter("--quiet --format csv --max-rows 200 run.bin").status, 0);
  ASSERT_TRUE(fs::exists("run_analog_part5.csv"));
  // Names that are not this input's exports, listed by hand, are never taken.
  WriteFileText("notes.txt", "mine");
  WriteFileText("run_Analog_Trace.csv", "classic");
  nlohmann::json info = nlohmann::json::parse(ReadFileText("run_info.json"));
  for (const char* name : {"notes.txt", "run_Analog_Trace.csv", "../run.bin", "run.bin"}) info["outputs"].push_back(name);
  WriteFileText("run_info.json", info.dump());
  ASSERT_EQ(RunConverter("--quiet --format csv --overwrite --max-rows 600 run.bin").status, 0);
  EXPECT_TRUE(fs::exists("run_analog_part2.csv"));
  EXPECT_FALSE(fs::exists("run_analog_part3.csv"));
  EXPECT_FALSE(fs::exists("run_analog_part5.csv"));
  for (const char* kept : {"notes.txt", "run_Analog_Trace.csv", "run.bin"}) EXPECT_TRUE(fs::exists(kept)) << kept;
  const nlohmann::json now = nlohmann::json::parse(ReadFileText("run_info.json"));
  std::vector<std::string> listed = now["outputs"].get<std::vector<std::string>>();
  std::vector<std::string> files;
  for (const std::string& name : NamesIn(".")) {
    if (names::IsExportFileName("run", name)) files.push_back(name);
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(files, listed);
}

// A name the file system refuses fails with 8 and the system's reason; a
// final name that fits is written, its temporary's name cut to fit as well.
TEST(SharedFolder, ANameTooLongGivesItsReason) {
  ScratchDirectory dir;
  const std::string name(250, 'n');
  WriteFileBytes(name + ".bin", Version2(100));
  for (const char* format : {"csv", "classic"}) {
    SCOPED_TRACE(format);
    const auto run = RunConverter(std::string("--quiet --format ") + format + " " + name + ".bin");
    EXPECT_EQ(run.status, 8);
    EXPECT_NE(run.errors.find("File name too long"), std::string::npos) << run.errors;
    EXPECT_EQ(NamesIn("."), std::vector<std::string>{name + ".bin"});
  }
  EXPECT_EQ(RunConverter("--quiet --format npz " + name + ".bin").status, 0);
  EXPECT_EQ(NamesIn("."), (std::vector<std::string>{name + ".bin", name + ".npz"}));
}

}  // namespace

#endif
