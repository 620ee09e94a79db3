// What --info and --info --json say about every family, a cut capture and a
// file that is no capture; the JSON read back by the same library and by
// Python's json; and a 1 GB capture whose facts cost its headers alone.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "capture/capture.h"
#include "capture/capture_json.h"
#include "capture/capture_text.h"
#include "cli_runner.h"
#include "samples.h"
#include "test_support.h"

namespace {

using nlohmann::json;
using testing_support::RunConverter;
using testing_support::ScratchDirectory;
using testing_support::ShellQuote;

// Non-finite numbers become null; every other number reads back exactly.
TEST(CaptureInfoJson, NumbersRoundTripAndNonFiniteOnesAreNull) {
  // The struct is filled by hand and no capture is read, so the test covers the JSON writer alone.
  // Fields left unset keep their defaults.
  capture::CaptureInfo info;
  info.family = FAMILY_WAVEFORM;
  capture::GroupInfo group;
  group.name = "analog";
  group.rows = 3;
  // This value needs 16 significant digits. Printed with the usual six it would read back as
  // -7e-06 and fail the exact comparison below.
  group.firstTime = -7.000000000000001e-06;
  group.sampleInterval = std::numeric_limits<double>::infinity();
  capture::ChannelInfo channel;
  channel.name = "CH1";
  channel.unit = "V";
  channel.scaled = true;
  // In doubles 0.1 + 0.2 is 0.30000000000000004, not 0.3, so the writer must give 17 significant
  // digits here. The last check looks for that very text in the line.
  channel.voltsPerDivision = 0.1 + 0.2;
  channel.offset = std::numeric_limits<double>::quiet_NaN();
  group.channels.push_back(channel);
  info.groups.push_back(group);
  const std::string line = capture::CaptureInfoJsonLine(info, "x.bin");
  // One object must stay on one line, since JsonLines and the Python script both split the
  // converter's output at line ends.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const json parsed = json::parse(line);
  // EXPECT_EQ and not a tolerance: the double read back must be the identical value.
  EXPECT_EQ(parsed["groups"][0]["firstTime"].get<double>(), -7.000000000000001e-06);
  EXPECT_EQ(parsed["groups"][0]["channels"][0]["scale"].get<double>(), 0.1 + 0.2);
  EXPECT_TRUE(parsed["groups"][0]["sampleInterval"].is_null());
  EXPECT_TRUE(parsed["groups"][0]["channels"][0]["offset"].is_null());
  EXPECT_NE(line.find("\"scale\":0.30000000000000004"), std::string::npos) << line;
}

#ifdef TARNWICK_HAS_CONVERTER

// Splits at each line end and parses every piece. A line end after the last object adds nothing,
// because start then equals the size; an empty line in between would make json::parse throw.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> objects;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    objects.push_back(json::parse(text.substr(start, end - start)));
    // Without a final line end, substr has already clamped the huge length to the rest of the
    // text. Leaving here matters: npos + 1 wraps to 0 and the loop would start over without end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return objects;
}

// Every family, a cut capture, a text file and a missing file.
struct InfoCase {
  // Serves as the file name on disk, the argument on the command line and the expected "file"
  // value.
  std::string name;
  Bytes bytes;
  int code;
  const char* family;
};

// The order is part of the contract: JsonLinesForEveryFamily picks its objects by position, 0 for
// legacy.bin up to 7 for notes.txt. Add new cases at the end, or renumber those checks.
std::vector<InfoCase> InfoCases() {
  Bytes cut = LegacyCaptureBytes(DemoLegacyCapture(500));
  // Only the tail is lost, so the headers still announce the full lengths. The tests expect a
  // warning that names the digital group.
  cut.resize(cut.size() - 100);
  const std::string text = "time,value\n0,1\n";
  return {{"legacy.bin", LegacyCaptureBytes(DemoLegacyCapture(500)), 0, "waveform"},
          {"version2.bin", VersionCaptureBytes(DemoVersionCapture(500, 2)), 0, "waveform"},
          {"version3.bin", VersionCaptureBytes(DemoVersionCapture(500, 3)), 0, "waveform"},
          {"marked.bin", MarkedCaptureBytes(DemoMarkedCapture(500)), 0, "waveform"},
          {"measure.mlg", MeasureLogBytes(DemoMeasureLog(3, 40)), 0, "measurement-log"},
          {"samples.slg", SampleLogBytes(DemoSampleLogOfPoints(2, 3000)), 0, "sample-log"},
          {"cut.bin", cut, RC_READ_FAILED, "waveform"},
          {"notes.txt", Bytes(text.begin(), text.end()), RC_READ_FAILED, "waveform"}};
}

TEST(CaptureInfoCli, JsonLinesForEveryFamily) {
  ScratchDirectory dir;
  std::string arguments = "--info --json";
  const std::vector<InfoCase> cases = InfoCases();
  for (const InfoCase& c : cases) {
    // Bare names work because the scratch folder is the working directory while dir lives; the
    // file count at the end of the test relies on this too.
    testing_support::WriteFileBytes(c.name, c.bytes);
    arguments += " " + c.name;
  }
  // Named but never written, and placed last: the run's status must come from cut.bin, the first
  // failure, and not from this file's RC_OPEN_FAILED.
  arguments += " missing.bin";
  const auto run = RunConverter(arguments);
  EXPECT_EQ(run.status, RC_READ_FAILED) << "the code of the first file that cannot be converted";
  const std::vector<json> objects = JsonLines(run.output);
  // Fatal on a mismatch, since everything below indexes into objects. The extra one is
  // missing.bin, which has no entry in cases and is checked through objects.back().
  ASSERT_EQ(objects.size(), cases.size() + 1) << run.output;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const json& o = objects[i];
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(o["file"], cases[i].name);
    EXPECT_EQ(o["family"], cases[i].family);
    EXPECT_EQ(o["code"], cases[i].code);
    EXPECT_EQ(o["message"], ResultCodeAnsiText(cases[i].code));
    EXPECT_TRUE(o["outputs"].is_array());
    EXPECT_TRUE(o["warnings"].is_array());
  }
  // The legacy capture: CH1 and CH3, four lines, the math trace.
  const json& legacy = objects[0];
  EXPECT_EQ(legacy["layout"], "legacy");
  ASSERT_EQ(legacy["groups"].size(), 3u);
  EXPECT_EQ(legacy["groups"][0]["name"], "analog");
  EXPECT_EQ(legacy["groups"][0]["rows"], 500);
  EXPECT_EQ(legacy["groups"][0]["channels"][1]["name"], "CH3");
  EXPECT_EQ(legacy["groups"][0]["channels"][1]["unit"], "V");
  EXPECT_TRUE(legacy["groups"][0]["channels"][1]["scale"].is_number());
  EXPECT_EQ(legacy["groups"][1]["name"], "digital");
  EXPECT_EQ(legacy["groups"][2]["channels"][0]["name"], "Math");
  // Arrays compare element by element, so the order of the outputs counts as well as their names.
  EXPECT_EQ(legacy["outputs"], json({"legacy_Analog_Trace.csv", "legacy_Digital_Trace.csv", "legacy_Math_Trace.csv"}));
  // F1 and F2 of the version layouts carry their own time bases.
  for (const json& version : {objects[1], objects[2]}) {
    EXPECT_EQ(version["groups"][1]["name"], "math");
    for (const json& f : version["groups"][1]["channels"]) {
      EXPECT_TRUE(f["rows"].is_number_integer());
      EXPECT_TRUE(f["sampleInterval"].is_number());
      EXPECT_TRUE(f["firstTime"].is_number());
    }
  }
  EXPECT_EQ(objects[1]["layout"], "version2");
  EXPECT_EQ(objects[2]["layout"], "version3");
  EXPECT_EQ(objects[3]["layout"], "marked");
  const json& measure = objects[4];
  EXPECT_EQ(measure["records"], 40);
  EXPECT_EQ(measure["channels"].size(), 3u);
  EXPECT_TRUE(measure["interval"].is_number());
  EXPECT_EQ(measure["startTime"], "2021-03-09T14:05:07.300");
  EXPECT_EQ(measure["outputs"], json({"measure.csv"}));
  const json& samples = objects[5];
  EXPECT_EQ(samples["frames"], 2);
  EXPECT_EQ(samples["sampleRate"], 1e6);
  EXPECT_EQ(samples["channels"][1]["name"], "CH2");
  EXPECT_EQ(objects[6]["warnings"][0]["kind"], "past-the-end");
  EXPECT_EQ(objects[6]["warnings"][0]["group"], "digital");
  EXPECT_TRUE(objects[7]["groups"].empty());
  EXPECT_EQ(objects.back()["code"], RC_OPEN_FAILED);
  // Nothing is written.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  // The outputs were only named: a CSV file written by the run would raise the count above the
  // eight inputs.
  EXPECT_EQ(files, cases.size());
}

TEST(CaptureInfoCli, SummaryForEveryFamily) {
  ScratchDirectory dir;
  std::string arguments = "--info";
  for (const InfoCase& c : InfoCases()) {
    testing_support::WriteFileBytes(c.name, c.bytes);
    arguments += " " + c.name;
  }
  const auto run = RunConverter(arguments);
  EXPECT_EQ(run.status, RC_READ_FAILED);
  // Each part is looked for anywhere in the whole output, so their order is not checked. Interval
  // and rate must agree: 1 us gives 1 MS/s, 500 ms gives 2 S/s.
  for (const char* part : {"legacy.bin: waveform, legacy layout\n", "  analog: CH1 CH3; 500 points, every 1 us (1 MS/s)",
                           "version2.bin: waveform, version2 layout\n", "    F2: ", "marked.bin: waveform, marked layout\n",
                           "measure.mlg: measurement log\n", "  3 traces, 40 records, every 500 ms (2 S/s)",
                           "samples.slg: sample log\n", "  writes: samples.csv\n",
                           "cut.bin: waveform, legacy layout\n  cannot be converted: Failed to read binary file.\n",
                           "  warning: digital: announced longer than the file\n",
                           "notes.txt: waveform, legacy layout\n  cannot be converted: Failed to read binary file.\n"}) {
    EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
  // legacy.bin exists at this point, so the status 2 cannot come from a missing input.
  EXPECT_EQ(RunConverter("--json legacy.bin").status, 2) << "--json needs --info";
}

// Python's json reads every line, end to end.
TEST(CaptureInfoCli, PythonReadsTheJsonLines) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  ScratchDirectory dir;
  std::string files;
  for (const SampleFile& file : SeedSamples()) {
    testing_support::WriteFileBytes(file.name, file.bytes);
    files += " " + file.name;
  }
  // Python's json gives an int for a number without fraction or exponent and None for null, so the
  // float checks also demand that a whole number such as 0 is written as 0.0. A failed assert ends
  // Python with a non-zero status.
  const std::string script =
      "import json, sys\n"
      "objects = [json.loads(line) for line in sys.stdin]\n"
      "assert len(objects) == int(sys.argv[1]), len(objects)\n"
      "for o in objects:\n"
      "    assert o['code'] == 0 and o['outputs'], o\n"
      "    assert o['family'] in ('waveform', 'measurement-log', 'sample-log'), o\n"
      "    for g in o['groups']:\n"
      "        assert isinstance(g['firstTime'], float) and isinstance(g['sampleInterval'], float), g\n"
      "        for c in g['channels']:\n"
      "            assert isinstance(c['name'], str)\n"
      "print('read', len(objects))\n";
  // The shell reports the status of the last command in a pipe, here Python's. A converter failure
  // therefore has to show in the codes or in the number of lines, which is passed as sys.argv[1].
  const auto run = RunConverter("--info --json" + files + " | /usr/bin/python3 -c " + ShellQuote(script) + " " +
                                std::to_string(SeedSamples().size()));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "read " + std::to_string(SeedSamples().size()) + "\n");
}

#endif  // TARNWICK_HAS_CONVERTER

#ifdef __linux__

// Bytes this process has read through read() and its kin so far.
std::uint64_t BytesReadSoFar() {
  // The kernel lists one "key: value" pair per line; rchar counts bytes returned by read calls,
  // even when they come from the page cache. Bytes touched through a memory mapping are not
  // counted.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// A 1 GB legacy capture, all but its header a hole in the file: its facts
// cost under a megabyte of reading, and so does a window of its rows.
TEST(CaptureInfoCost, AGigabyteCaptureReadsItsHeadersAlone) {
  ScratchDirectory dir;
  LegacyCapture c;
  c.channelOn = {1, 1, 0, 0};
  c.recordLength = 500000000;
  const std::string path = dir.File("huge.bin");
  testing_support::WriteFileBytes(path, LegacyCaptureBytes(c));
  // One byte per code after 2048 bytes: 2048 + 2 * 500000000 = 1000002048 bytes. The added range
  // reads as zeros and takes no disk space where the file system supports holes.
  std::filesystem::resize_file(path, 2048 + 2 * std::uint64_t{c.recordLength});
  const std::uint64_t before = BytesReadSoFar();
  const capture::CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
  const std::uint64_t infoBytes = BytesReadSoFar() - before;
  EXPECT_EQ(info.code, RC_OK);
  ASSERT_EQ(info.groups.size(), 1u);
  EXPECT_EQ(info.groups[0].rows, 500000000u);
  EXPECT_LT(infoBytes, 1u << 20);
  // If the counter cannot be read, both calls return 0 and the upper limit above would pass
  // without proof; this check catches that.
  EXPECT_GT(infoBytes, 0u) << "/proc/self/io counts this process's reads";
  capture::SampleRequest request;
  // The end is exclusive: 400010000 - 400000000 = 10000 rows, about 20000 bytes of codes for two
  // channels. Reading up to the window from the start would cost hundreds of megabytes and break
  // the limit below.
  request.rows = {400000000, 400010000};
  std::uint64_t rows = 0;
  const std::uint64_t streamed = BytesReadSoFar();
  EXPECT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const capture::SamplePiece& piece) {
              rows += piece.rows;
              return true;
            }),
            RC_OK);
  EXPECT_EQ(rows, 10000u);
  EXPECT_LT(BytesReadSoFar() - streamed, 1u << 20);
  std::printf("[capture info] 1 GB capture: %llu bytes read for its facts\n", static_cast<unsigned long long>(infoBytes));
}

#endif  // __linux__

}  // namespace
