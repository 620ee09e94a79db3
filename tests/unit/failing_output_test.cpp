// Outputs that cannot be written: a full disk (a device node of /dev/full
// under an output name: no output is opened through a link), a folder without write permission, an output name that is a
// folder. Waveform files answer 8 with the earlier trace files complete and
// no later one begun; a logger answers 4 when its output cannot be opened and
// 8 when it cannot be written. No file the user had is cut short, except
// the logger's own output, which a conversion replaces.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "isolated_run.h"
#include "export/output_file.h"
#include "job/job_request.h"
#include "platform/platform.h"
#include "base/status.h"
#include "samples.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

const std::string kAnalog = "case_Analog_Trace.csv";
const std::string kDigital = "case_Digital_Trace.csv";
const std::string kMath = "case_Math_Trace.csv";
const std::string kEarlier = "an earlier conversion\r\n";

// What the job on `path` ends with, writing into the current directory; its
// last notification carries the same code.
JobResult Convert(const std::string& path) {
  testing_support::RecordingSink sink;
  const JobResult result = RunJob(JobRequest{path, "", {}}, sink);
  const auto posted = sink.Notifications();
  const bool finished = !posted.empty() && posted.back().kind == STATUS_FINISHED && posted.back().value == result.code;
  return finished ? result : JobResult{-1, "no STATUS_FINISHED with the code", {}};
}

ResultCode Code(const std::string& path) { return Convert(path).code; }

// A full disk under `path`: a character device node of /dev/full (the
// superuser's); false where nodes cannot be made.
bool PlantFullDisk(const std::string& path) {
  struct stat full;
  return ::stat("/dev/full", &full) == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) == 0;
}

// Whether `message` reads "cannot write …NAME: " and the full disk's reason.
bool NamesTheFullDisk(const std::string& message, const std::string& name) {
  const std::string end = platform::kFolderSeparator + name + ": " + std::generic_category().message(ENOSPC);
  return message.starts_with("cannot write ") && message.ends_with(end);
}

int Lines(const std::string& name) {
  const std::string text = ReadFileText(name);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Every layout with every group, 16 samples each, in its file order.
struct Capture {
  const char* layout;
  Bytes bytes;
  std::vector<std::string> files;  // in the order the writer writes them
};

std::vector<Capture> Captures() {
  LegacyCapture legacy = DemoLegacyCapture(16);
  VersionCapture version = DemoVersionCapture(16, 2);
  VersionCapture version3 = DemoVersionCapture(16, 3);
  MarkedCapture marked = DemoMarkedCapture(16);
  return {{"legacy", LegacyCaptureBytes(legacy), {kAnalog, kDigital, kMath}},
          {"version 2", VersionCaptureBytes(version), {kAnalog, kMath, kDigital}},
          {"version 3", VersionCaptureBytes(version3), {kAnalog, kMath, kDigital}},
          {"marked", MarkedCaptureBytes(marked), {kAnalog, kDigital}}};
}

// Each trace file in turn cannot take a byte: the files before it hold the
// earlier conversion and a complete new one, the files after it are not
// begun, and the full disk's node is still there.
TEST(FailingOutput, WaveformOnAFullDiskStopsAtTheFullFile) {
  ScratchDirectory dir;
  for (const Capture& capture : Captures()) {
    WriteFileBytes("reference.bin", capture.bytes);
    ASSERT_EQ(Code(dir.File("reference.bin")), RC_OK) << capture.layout;
    for (std::size_t full = 0; full < capture.files.size(); ++full) {
      SCOPED_TRACE(std::string(capture.layout) + ", full: " + capture.files[full]);
      for (const std::string& name : capture.files) fs::remove(name);
      WriteFileBytes("case.bin", capture.bytes);
      for (std::size_t k = 0; k < full; ++k) WriteFileText(capture.files[k], kEarlier);
      if (!PlantFullDisk(capture.files[full])) GTEST_SKIP() << "no device node can be made here";

      const JobResult result = Convert(dir.File("case.bin"));
      EXPECT_EQ(result.code, RC_WRITE_FAILED);
      EXPECT_TRUE(NamesTheFullDisk(result.message, capture.files[full])) << result.message;
      for (std::size_t k = 0; k < full; ++k) {
        const std::string complete = ReadFileText("reference" + capture.files[k].substr(4));
        EXPECT_EQ(ReadFileText(capture.files[k]), kEarlier + complete) << capture.files[k];
      }
      EXPECT_TRUE(fs::is_character_file(capture.files[full]));
      for (std::size_t k = full + 1; k < capture.files.size(); ++k) EXPECT_FALSE(fs::exists(capture.files[k]));
    }
    for (const std::string& name : capture.files) {
      fs::remove(name);
      fs::remove("reference" + name.substr(4));
    }
  }
}

// A log whose output leads to the full disk: the header alone is held back
// by the stream until the file is closed; a log with rows fails on its first
// chunk; a long log fails in its pieces. All answer 8, and the message names
// the output and the disk's reason.
TEST(FailingOutput, LoggerOnAFullDiskAnswersWriteFailed) {
  ScratchDirectory dir;
  if (!PlantFullDisk("case.csv")) GTEST_SKIP() << "no device node can be made here";
  const std::pair<const char*, Bytes> logs[] = {
      {"case.mlg", MeasureLogBytes(DemoMeasureLog(2, 0))},
      {"case.mlg", MeasureLogBytes(DemoMeasureLog(8, 1000))},
      {"case.mlg", MeasureLogBytes(DemoMeasureLog(8, 100000))},
      {"case.slg", SampleLogBytes(DemoSampleLog(2, 3))},
  };
  for (const auto& [name, bytes] : logs) {
    SCOPED_TRACE(std::string(name) + ", " + std::to_string(bytes.size()) + " bytes");
    WriteFileBytes(name, bytes);
    const JobResult result = Convert(dir.File(name));
    EXPECT_EQ(result.code, RC_WRITE_FAILED);
    EXPECT_TRUE(NamesTheFullDisk(result.message, "case.csv")) << result.message;
  }
  EXPECT_TRUE(fs::is_character_file("case.csv"));
}

// An export's file that cannot be made names itself and the system's reason.
TEST(FailingOutput, AnExportFileNamesTheSystemsReason) {
  exports::OutputFile file("/nonexistent-folder", "run1_analog.csv");
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.FailureText(), "cannot write /nonexistent-folder/run1_analog.csv: " +
                                       std::generic_category().message(ENOENT));
}

// An output name taken by a folder: the waveform writer cannot open it (8)
// and begins no later file; a logger cannot open its output (4).
TEST(FailingOutput, OutputNameThatIsAFolder) {
  ScratchDirectory dir;
  for (const Capture& capture : Captures()) {
    SCOPED_TRACE(capture.layout);
    WriteFileBytes("case.bin", capture.bytes);
    fs::create_directory(capture.files[1]);
    EXPECT_EQ(Code(dir.File("case.bin")), RC_WRITE_FAILED);
    EXPECT_GT(Lines(capture.files[0]), 6);
    EXPECT_TRUE(fs::is_directory(capture.files[1]));
    if (capture.files.size() > 2) {
      EXPECT_FALSE(fs::exists(capture.files[2]));
    }
    for (const std::string& name : capture.files) fs::remove(name);
  }
  fs::create_directory("case.csv");
  WriteFileBytes("case.mlg", MeasureLogBytes(DemoMeasureLog(2, 10)));
  EXPECT_EQ(Code(dir.File("case.mlg")), RC_OPEN_FAILED);
  WriteFileBytes("case.slg", SampleLogBytes(DemoSampleLog(1, 1)));
  EXPECT_EQ(Code(dir.File("case.slg")), RC_OPEN_FAILED);
  EXPECT_TRUE(fs::is_directory("case.csv"));
}

// A logger's output that is its input itself, by name (x.mlg.csv in the
// current directory keeps its name) or through a link: the input is left as
// it was and the job answers "Path error." instead of emptying it.
TEST(FailingOutput, LoggerOutputThatIsTheInputLeavesItAlone) {
  ScratchDirectory dir;
  const Bytes measureLog = MeasureLogBytes(DemoMeasureLog(2, 10));
  const Bytes sampleLog = SampleLogBytes(DemoSampleLog(1, 1));
  const std::string measureText(measureLog.begin(), measureLog.end());
  const std::string sampleText(sampleLog.begin(), sampleLog.end());
  WriteFileBytes("log.mlg.csv", measureLog);
  EXPECT_EQ(Code(dir.File("log.mlg.csv")), RC_PATH_ERROR);
  EXPECT_TRUE(ReadFileText("log.mlg.csv") == measureText) << "the input changed";
  WriteFileBytes("log.slg.csv", sampleLog);
  EXPECT_EQ(Code(dir.File("log.slg.csv")), RC_PATH_ERROR);
  EXPECT_TRUE(ReadFileText("log.slg.csv") == sampleText) << "the input changed";

  WriteFileBytes("run.mlg", measureLog);
  fs::create_symlink("run.mlg", "run.csv");
  EXPECT_EQ(Code(dir.File("run.mlg")), RC_PATH_ERROR);
  EXPECT_TRUE(ReadFileText("run.mlg") == measureText) << "the input changed";
  // Another file of the same name is replaced, as any earlier output is.
  fs::remove("run.csv");
  WriteFileText("run.csv", "an earlier conversion\n");
  EXPECT_EQ(Code(dir.File("run.mlg")), RC_OK);
  EXPECT_EQ(ReadFileText("run.csv").substr(0, 15), "File Type,MSLG\n");
}

// A trace file name that leads to the input through a link: the writer
// cannot open it (8), and the capture keeps its bytes.
TEST(FailingOutput, TraceFileThatIsTheInputLeavesItAlone) {
  ScratchDirectory dir;
  const Bytes capture = LegacyCaptureBytes(DemoLegacyCapture(16));
  WriteFileBytes("case.bin", capture);
  fs::create_symlink("case.bin", kDigital);
  EXPECT_EQ(Code(dir.File("case.bin")), RC_WRITE_FAILED);
  EXPECT_EQ(ReadFileText("case.bin").size(), capture.size());
  EXPECT_GT(Lines(kAnalog), 6);
  EXPECT_FALSE(fs::exists(kMath));
}

// Permission bits do not bind the superuser, so a test run as root converts
// in a child process that has given up its privileges for an unprivileged
// account's; where that is refused the test is skipped.
constexpr uid_t kUnprivilegedId = 65534;

// In a folder the job may read but not write: the waveform writer creates
// nothing (8); a logger cannot create its output (4), and a read-only output
// of an earlier conversion stays as it was.
TEST(FailingOutput, FolderWithoutWritePermission) {
  ScratchDirectory dir;
  WriteFileBytes("case.bin", LegacyCaptureBytes(DemoLegacyCapture(16)));
  WriteFileBytes("case.mlg", MeasureLogBytes(DemoMeasureLog(2, 10)));
  WriteFileBytes("other.slg", SampleLogBytes(DemoSampleLog(1, 1)));
  WriteFileText("other.csv", "kept\n");
  fs::permissions("other.csv", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  const testing_support::IsolatedRun run = testing_support::RunIsolated(30, [&]() -> std::string {
    if (::geteuid() == 0 && (::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)) return "skip";
    std::string codes;
    for (const char* input : {"case.bin", "case.mlg", "other.slg"}) {
      codes += std::to_string(Code(dir.File(input))) + " ";
    }
    return codes;
  });
  fs::permissions(dir.path(), fs::perms::owner_all);
  ASSERT_EQ(run.outcome, testing_support::IsolatedRun::kFinished) << run.how;
  if (run.report == "skip") GTEST_SKIP() << "running as root, and the child could not give up its privileges";
  EXPECT_EQ(run.report, "8 4 4 ");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"case.bin", "case.mlg", "other.csv", "other.slg"}));
  EXPECT_EQ(ReadFileText("other.csv"), "kept\n");
}

}  // namespace
