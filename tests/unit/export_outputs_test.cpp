// The outputs of a run: never an input clobbered, never two inputs merged
// into one set of names, all of an input's new-format files or none of them,
// the system's reason in a write failure's message, and NAME_info.json
// telling what was exported.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <system_error>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "isolated_run.h"
#include "export/export.h"
#include "platform/output_names.h"
#include "job/run_plan.h"
#include "base/job_context.h"
#include "plot/plot_file.h"
#include "samples.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;
using testing_support::WriteFileBytes;

// The names of the files in `folder`, hidden ones too.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> Version2(std::uint32_t points) {
  return VersionCaptureBytes(DemoVersionCapture(points, 2));
}

options::ExportSettings CsvSettings() {
  options::ExportSettings settings;
  settings.format = options::OutputFormat::Csv;
  return settings;
}

// A drawing that writes a few bytes, as a picture would.
exports::PictureDrawer FakeDrawing(ResultCode answer = RC_OK) {
  return [answer](const std::string&, const std::string& path, std::string& message) {
    testing_support::WriteFileText(path, "picture");
    if (answer != RC_OK) message = "the drawing failed";
    return answer;
  };
}

TEST(RunPlan, AnOutputThatIsAnInputFailsThatInputEvenWithOverwrite) {
  ScratchDirectory dir;
  WriteFileBytes("x.npz", Version2(64));
  WriteFileBytes("y.bin", Version2(64));
  fs::create_hard_link("y.bin", "y.npz");  // the same file under another name
  const exports::RunPlan plan = exports::PlanRun({dir.File("x.npz"), dir.File("y.bin")}, dir.path().string(),
                                                 {{"format", "npz"}, {"overwrite", "1"}});
  ASSERT_EQ(plan.inputs.size(), 2u);
  for (const exports::PlannedInput& input : plan.inputs) {
    EXPECT_EQ(input.code, RC_WRITE_FAILED);
    EXPECT_NE(input.message.find("never replaces an input"), std::string::npos) << input.message;
  }
}

TEST(RunPlan, TheLaterOfTwoInputsSharingANameFailsAndClassicIsLeftToItsWriters) {
  ScratchDirectory dir;
  fs::create_directories("a");
  fs::create_directories("b");
  fs::create_directories("out");
  WriteFileBytes("a/run.bin", Version2(64));
  WriteFileBytes("b/run.bin", Version2(80));
  WriteFileBytes("c.bin", Version2(64));
  const std::vector<std::string> inputs = {dir.File("a/run.bin"), dir.File("c.bin"), dir.File("b/run.bin")};
  const std::vector<std::string> shown = {"a/run.bin", "c.bin", "b/run.bin"};
  const exports::RunPlan csv = exports::PlanRun(inputs, dir.File("out"), {{"format", "csv"}}, shown);
  EXPECT_EQ(csv.inputs[0].code, RC_OK);
  EXPECT_EQ(csv.inputs[1].code, RC_OK);
  EXPECT_EQ(csv.inputs[2].code, RC_WRITE_FAILED);
  EXPECT_NE(csv.inputs[2].message.find("a/run.bin"), std::string::npos) << csv.inputs[2].message;

  const exports::RunPlan classic = exports::PlanRun(inputs, dir.File("out"), {}, shown);
  for (const exports::PlannedInput& input : classic.inputs) EXPECT_EQ(input.code, RC_OK);
}

// After a run: each classic file that two inputs wrote into, once, naming
// the first two.
TEST(RunPlan, SharedClassicFilesNameTheFirstTwoWriters) {
  const std::vector<JobResult> results = {{RC_OK, "", {"out/run_Analog_Trace.csv", "out/run_Math_Trace.csv"}},
                                          {RC_OK, "", {"out/c_Analog_Trace.csv"}},
                                          {RC_OK, "", {"out/run_Analog_Trace.csv"}},
                                          {RC_OK, "", {"out/run_Analog_Trace.csv"}}};
  const std::vector<std::string> warnings = exports::SharedClassicFiles(results, {"a/run.bin", "c.bin", "b/run.bin", "d/run.bin"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "out/run_Analog_Trace.csv was written by a/run.bin and then by b/run.bin (a capture's trace "
                         "files are appended to, a log's CSV replaced)");
}

// The files of one input are renamed together or not at all: a write that
// fails in any one of them (the file size limit of the process: the first
// file, then the largest) leaves none of them behind, and the message gives
// the system's reason.
TEST(ExportOutputs, AFailedWriteLeavesNothingOfTheInput) {
  ScratchDirectory dir;
  WriteFileBytes("version2.bin", Version2(3000));
  fs::create_directories("whole");
  std::vector<std::string> outputs;
  std::string message;
  ASSERT_EQ(exports::ExportCapture(dir.File("version2.bin"), dir.File("whole"), CsvSettings(), {}, outputs, message),
            RC_OK);
  std::uintmax_t largest = 0;
  for (const std::string& path : outputs) largest = std::max(largest, fs::file_size(path));
  for (const std::uintmax_t limit : {std::uintmax_t{1}, largest - 1}) {
    SCOPED_TRACE(limit);
    fs::remove_all("out");
    fs::create_directories("out");
    const testing_support::IsolatedRun run = testing_support::RunIsolated(30, [&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &size);
      std::vector<std::string> written;
      std::string why;
      const ResultCode code = exports::ExportCapture(dir.File("version2.bin"), dir.File("out"), CsvSettings(),
                                                     {"png", FakeDrawing()}, written, why);
      return std::to_string(code) + " " + std::to_string(written.size()) + " " + why;
    });
    ASSERT_EQ(run.outcome, testing_support::IsolatedRun::kFinished) << run.how;
    EXPECT_TRUE(run.report.starts_with("8 0 cannot write ")) << run.report;
    EXPECT_TRUE(run.report.ends_with(std::generic_category().message(EFBIG))) << run.report;
    EXPECT_EQ(NamesIn("out"), std::vector<std::string>{}) << "left: " << testing::PrintToString(NamesIn("out"));
  }
}

// Without a run's plan (a dialog's job, Python's convert()) the job itself
// never writes over its input.
TEST(ExportOutputs, TheJobNeverWritesOverItsInput) {
  ScratchDirectory dir;
  const auto capture = Version2(200);
  WriteFileBytes("x.npz", capture);
  options::ExportSettings settings;
  settings.format = options::OutputFormat::Npz;
  settings.overwrite = true;
  std::vector<std::string> outputs;
  std::string message;
  EXPECT_EQ(exports::ExportCapture(dir.File("x.npz"), dir.path().string(), settings, {}, outputs, message),
            RC_WRITE_FAILED);
  EXPECT_NE(message.find("never replaces an input"), std::string::npos) << message;
  EXPECT_EQ(ReadFileText("x.npz"), std::string(capture.begin(), capture.end()));
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"x.npz"});
}

// A rename that fails (the last name is a folder that is not empty) takes
// back the files renamed before it.
TEST(ExportOutputs, ARenameThatFailsTakesBackTheFilesRenamedBefore) {
  ScratchDirectory dir;
  WriteFileBytes("version2.bin", Version2(500));
  fs::create_directories("out/version2_info.json");
  testing_support::WriteFileText("out/version2_info.json/keep", "a file of the user's");
  options::ExportSettings settings = CsvSettings();
  settings.overwrite = true;
  std::vector<std::string> outputs;
  std::string message;
  EXPECT_EQ(exports::ExportCapture(dir.File("version2.bin"), dir.File("out"), settings, {}, outputs, message),
            RC_WRITE_FAILED);
  EXPECT_NE(message.find("cannot write " + dir.File("out/version2_info.json") + ": "), std::string::npos) << message;
  EXPECT_TRUE(outputs.empty());
  EXPECT_EQ(NamesIn("out"), std::vector<std::string>{"version2_info.json"});
  EXPECT_EQ(ReadFileText("out/version2_info.json/keep"), "a file of the user's");
}

TEST(ExportOutputs, AFailedPictureOrAStopLeavesNothingOfTheInput) {
  ScratchDirectory dir;
  WriteFileBytes("version2.bin", Version2(3000));
  fs::create_directories("out");
  std::vector<std::string> outputs;
  std::string message;
  EXPECT_EQ(exports::ExportCapture(dir.File("version2.bin"), dir.File("out"), CsvSettings(),
                                   {"png", FakeDrawing(RC_WRITE_FAILED)}, outputs, message),
            RC_WRITE_FAILED);
  EXPECT_EQ(message, "the drawing failed");
  EXPECT_TRUE(NamesIn("out").empty());

  JobStopFlag stop{false};
  const ThreadJobContext context(JobContext{&stop, nullptr});
  const exports::PictureDrawer stopping = [&stop](const std::string&, const std::string& path, std::string&) {
    testing_support::WriteFileText(path, "picture");
    stop.store(true);
    return RC_OK;
  };
  const ResultCode stopped =
      exports::ExportCapture(dir.File("version2.bin"), dir.File("out"), CsvSettings(), {"png", stopping}, outputs, message);
  EXPECT_EQ(stopped, RC_STOPPED);
  EXPECT_TRUE(NamesIn("out").empty());
}

// The list of files written comes from the job, whatever their names (a
// name that starts with a dot too), and NAME_info.json tells the files,
// channels, rows and window exported.
TEST(ExportOutputs, TheJobListsItsFilesAndTheInfoFileTellsWhatWasExported) {
  ScratchDirectory dir;
  WriteFileBytes(".hidden.bin", Version2(1000));
  fs::create_directories("out");
  options::ExportSettings settings = CsvSettings();
  settings.channels = "CH1";
  settings.to = 0.0;
  std::vector<std::string> outputs;
  std::string message;
  ASSERT_EQ(exports::ExportCapture(dir.File(".hidden.bin"), dir.File("out"), settings, {"png", FakeDrawing()},
                                   outputs, message),
            RC_OK)
      << message;
  const std::vector<std::string> expected = {dir.File("out/.hidden_analog.csv"), dir.File("out/.hidden_info.json"),
                                             dir.File("out/.hidden.png")};
  EXPECT_EQ(outputs, expected);
  EXPECT_EQ(NamesIn("out"), (std::vector<std::string>{".hidden.png", ".hidden_analog.csv", ".hidden_info.json"}));

  const nlohmann::json info = nlohmann::json::parse(ReadFileText("out/.hidden_info.json"));
  EXPECT_EQ(info["outputs"], (nlohmann::json{".hidden_analog.csv", ".hidden_info.json", ".hidden.png"}));
  ASSERT_EQ(info["groups"].size(), 1u);
  const nlohmann::json& analog = info["groups"][0];
  EXPECT_EQ(analog["name"], "analog");
  ASSERT_EQ(analog["channels"].size(), 1u);
  EXPECT_EQ(analog["channels"][0]["name"], "CH1");
  // Rows up to time 0 only: the csv's data lines.
  const std::string csv = ReadFileText("out/.hidden_analog.csv");
  const auto lines = static_cast<std::uint64_t>(std::count(csv.begin(), csv.end(), '\n')) - 1;
  EXPECT_EQ(analog["rows"].get<std::uint64_t>(), lines);
  EXPECT_LT(lines, 1000u);
  EXPECT_TRUE(info["window"]["from"].is_null());
  EXPECT_EQ(info["window"]["to"].get<double>(), 0.0);
}

// The plot library's drawing, as a dialog gives it to its jobs: the picture
// is one of the input's files.
TEST(ExportOutputs, ThePlotLibrarysDrawingJoinsTheInputsFiles) {
  ScratchDirectory dir;
  WriteFileBytes("version2.bin", Version2(2000));
  fs::create_directories("out");
  EXPECT_FALSE(plot::PictureDrawerFor({}));
  const options::OptionValues values = {{"plot", "png"}, {"plot-size", "400x300"}, {"channels", "CH1"}};
  options::ExportSettings settings;
  settings.format = options::OutputFormat::Npz;
  std::vector<std::string> outputs;
  std::string message;
  ASSERT_EQ(exports::ExportCapture(dir.File("version2.bin"), dir.File("out"), settings,
                                   {"png", plot::PictureDrawerFor(values)}, outputs,
                                   message),
            RC_OK)
      << message;
  EXPECT_EQ(outputs, (std::vector<std::string>{dir.File("out/version2.npz"), dir.File("out/version2.png")}));
  EXPECT_EQ(ReadFileText("out/version2.png").substr(0, 4), "\x89PNG");
}

#ifdef TARNWICK_HAS_CONVERTER

using testing_support::RunConverter;

struct SelfClobber {
  const char* name;
  const char* arguments;
};

// An input named as its own export is never replaced by it, even with --overwrite.
TEST(OutputsCli, AnInputIsNeverItsOwnOutput) {
  const SelfClobber cases[] = {{"x.npz", "--format npz --overwrite x.npz"},
                               {"z.png", "--format none --plot png z.png"},
                               {"w.png", "--format csv --overwrite --plot png w.png"}};
  for (const SelfClobber& c : cases) {
    SCOPED_TRACE(c.arguments);
    ScratchDirectory dir;
    const auto capture = Version2(200);
    WriteFileBytes(c.name, capture);
    const auto run = RunConverter(c.arguments);
    EXPECT_EQ(run.status, RC_WRITE_FAILED);
    EXPECT_NE(run.errors.find("never replaces an input"), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFileText(c.name), std::string(capture.begin(), capture.end()));
    EXPECT_EQ(NamesIn("."), std::vector<std::string>{c.name});
  }
}

// Two captures of one name into one folder: the later fails, naming the
// earlier, with one job or two at once; the folder holds the first's files
// alone, as converting it alone gives them.
TEST(OutputsCli, TwoInputsOfOneNameNeverMergeIntoOneFolder) {
  ScratchDirectory dir;
  fs::create_directories("in/a");
  fs::create_directories("in/b");
  WriteFileBytes("in/a/run.bin", Version2(300));
  WriteFileBytes("in/b/run.bin", Version2(500));
  fs::create_directories("alone");
  ASSERT_EQ(RunConverter("--quiet --format csv -C alone in/a/run.bin").status, 0);
  const std::string runs[] = {"--format csv --overwrite -C out in/a/run.bin in/b/run.bin",
                              "--format csv -j 2 -r -C out in"};
  for (const std::string& arguments : runs) {
    SCOPED_TRACE(arguments);
    fs::remove_all("out");
    fs::create_directories("out");
    const auto run = RunConverter(arguments);
    EXPECT_EQ(run.status, RC_WRITE_FAILED);
    EXPECT_NE(run.errors.find("in/b/run.bin: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("output of in/a/run.bin"), std::string::npos) << run.errors;
    ASSERT_EQ(NamesIn("out"), NamesIn("alone"));
    for (const std::string& name : NamesIn("alone")) {
      if (name.ends_with(".csv")) {
        EXPECT_EQ(ReadFileText("out/" + name), ReadFileText("alone/" + name)) << name;
      }
    }
  }
  // Classic appends both, as ever, and says so.
  fs::create_directories("classic");
  const auto classic = RunConverter("--quiet -C classic in/a/run.bin in/b/run.bin");
  EXPECT_EQ(classic.status, 0);
  EXPECT_NE(classic.errors.find("was written by in/a/run.bin and then by in/b/run.bin"), std::string::npos)
      << classic.errors;
}

#endif

}  // namespace
