// tarnwick-convert's options by the table's rules: an option given where it
// has no meaning is a usage error that names it, and --info narrows what it
// describes as a conversion would and takes folders as a conversion does.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "samples.h"
#include "test_support.h"
#include "text/number_text.h"

#ifdef TARNWICK_HAS_CONVERTER

namespace {

// A time as the command line reads it back exactly.
std::string Shortest(double value) {
  std::string text;
  numtext::AppendShortest(text, value);
  return text;
}

namespace fs = std::filesystem;
using testing_support::RunConverter;
using testing_support::ScratchDirectory;

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

void WriteLegacy(const fs::path& path, std::uint32_t points) {
  testing_support::WriteFileBytes(path, LegacyCaptureBytes(DemoLegacyCapture(points)));
}

TEST(OptionsCli, AnOptionThatDoesNotApplyIsAUsageErrorNamingItAndTheFormat) {
  ScratchDirectory dir;
  WriteLegacy("scope.bin", 200);
  fs::create_directory("out");
  const std::pair<std::string, std::string> cases[] = {
      {"--channels CH1", "--channels does not apply to --format classic"},
      {"--from 0", "--from does not apply to --format classic"},
      {"--to 0", "--to does not apply to --format classic"},
      {"--max-rows 10", "--max-rows does not apply to --format classic"},
      {"--delimiter ';'", "--delimiter does not apply to --format classic"},
      {"--overwrite", "--overwrite does not apply to --format classic"},
      {"--format npz --max-rows 10", "--max-rows does not apply to --format npz"},
      {"--format mat --excel", "--excel does not apply to --format mat"},
      {"--format csv --max-rows 10 --excel", "--excel and --max-rows contradict each other"},
      {"--format none", "--format none needs --plot"},
      {"--plot-size 800x600", "--plot-size needs --plot"},
  };
  for (const auto& [arguments, message] : cases) {
    const auto run = RunConverter("-C out " + arguments + " scope.bin");
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.errors.rfind("tarnwick-convert: " + message, 0), 0u) << run.errors;
    EXPECT_TRUE(FilesIn("out").empty()) << arguments << ": nothing is written";
  }
  // What applies still converts.
  const auto csv = RunConverter("-q -C out --format csv --delimiter ';' --max-rows 100 --channels CH1 scope.bin");
  EXPECT_EQ(csv.status, 0) << csv.errors;
  EXPECT_TRUE(fs::exists("out/scope_analog_part2.csv"));
}

// A folder stands for its files for --info as for a conversion (-r: and its
// subfolders), never for a capture of its own.
TEST(OptionsCli, InfoTakesAFolderAsAConversionDoes) {
  ScratchDirectory dir;
  fs::create_directories("in/deeper");
  WriteLegacy("in/b.bin", 100);
  WriteLegacy("in/a.bin", 100);
  testing_support::WriteFileText("in/readme.txt", "no capture");
  WriteLegacy("in/deeper/c.bin", 100);

  const auto flat = RunConverter("--info --json in");
  EXPECT_EQ(flat.status, 0) << flat.errors;
  std::vector<std::string> files;
  for (std::size_t start = 0; start < flat.output.size();) {
    const std::size_t end = flat.output.find('\n', start);
    files.push_back(nlohmann::json::parse(flat.output.substr(start, end - start))["file"]);
    start = end + 1;
  }
  EXPECT_EQ(files, (std::vector<std::string>{"in/a.bin", "in/b.bin"}));

  const auto deep = RunConverter("--info -r in");
  EXPECT_EQ(deep.status, 0) << deep.errors;
  EXPECT_NE(deep.output.find("in/deeper/c.bin: waveform, legacy layout"), std::string::npos) << deep.output;
}

// --channels, --from and --to narrow --info to what a conversion writes: the
// channels chosen (a group without one is left out, with its file) and the
// rows of each time base within the window.
TEST(OptionsCli, InfoSaysWhatTheSelectionWouldWrite) {
  ScratchDirectory dir;
  WriteLegacy("scope.bin", 1000);
  const auto whole = RunConverter("--info --json scope.bin");
  ASSERT_EQ(whole.status, 0);
  const nlohmann::json all = nlohmann::json::parse(whole.output);
  const nlohmann::json& analog = all["groups"][0];
  ASSERT_EQ(analog["name"], "analog");
  const double first = analog["firstTime"];
  const double interval = analog["sampleInterval"];
  // Rows 11 to 20 lie within the window.
  const std::string window = " --from " + Shortest(first + 10.5 * interval) + " --to " +
                             Shortest(first + 20.5 * interval);

  const auto narrowed = RunConverter("--info --json --channels CH3" + window + " scope.bin");
  ASSERT_EQ(narrowed.status, 0) << narrowed.errors;
  const nlohmann::json info = nlohmann::json::parse(narrowed.output);
  ASSERT_EQ(info["groups"].size(), 1u) << narrowed.output;
  const nlohmann::json& group = info["groups"][0];
  EXPECT_EQ(group["name"], "analog");
  EXPECT_EQ(group["rows"], 10);
  EXPECT_NEAR(group["firstTime"].get<double>(), first + 11 * interval, interval * 1e-6);
  ASSERT_EQ(group["channels"].size(), 1u);
  EXPECT_EQ(group["channels"][0]["name"], "CH3");
  EXPECT_EQ(info["outputs"], nlohmann::json::array({"scope_Analog_Trace.csv"}));

  const auto summary = RunConverter("--info --channels CH3" + window + " scope.bin");
  EXPECT_NE(summary.output.find("  analog: CH3; 10 points"), std::string::npos) << summary.output;
  EXPECT_EQ(summary.output.find("digital"), std::string::npos) << summary.output;

  // A math channel of its own time base alone: the group is timed as it.
  testing_support::WriteFileBytes("v2.bin", VersionCaptureBytes(DemoVersionCapture(600, 2)));
  const nlohmann::json math = nlohmann::json::parse(RunConverter("--info --json --channels F2 v2.bin").output);
  ASSERT_EQ(math["groups"].size(), 1u);
  const nlohmann::json& f2 = math["groups"][0]["channels"][0];
  EXPECT_EQ(f2["name"], "F2");
  EXPECT_EQ(math["groups"][0]["rows"], f2["rows"]);
  EXPECT_EQ(math["groups"][0]["sampleInterval"], f2["sampleInterval"]);
  const nlohmann::json wholeV2 = nlohmann::json::parse(RunConverter("--info --json v2.bin").output);
  for (const nlohmann::json& wholeGroup : wholeV2["groups"]) {
    if (wholeGroup["name"] == "math") {
      EXPECT_NE(wholeGroup["rows"], f2["rows"]) << "F2 is shorter than its group";
    }
  }

  // A channel the file lacks: the conversion's code and message.
  const auto missing = RunConverter("--info --channels CH9 scope.bin");
  EXPECT_EQ(missing.status, 7);
  EXPECT_NE(missing.errors.find("scope.bin: --channels: \"CH9\" names no channel"), std::string::npos)
      << missing.errors;
  // Options that write are no --info options.
  const auto writing = RunConverter("--info --format npz scope.bin");
  EXPECT_EQ(writing.status, 2);
  EXPECT_NE(writing.errors.find("--format does not apply to --info"), std::string::npos) << writing.errors;
}

}  // namespace

#endif
