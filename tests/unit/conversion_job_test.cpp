// The conversion job: output path, family tests, the notifications it posts.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture/capture.h"
#include "capture/channel_selection.h"
#include "platform/output_names.h"
#include "job/job_request.h"
#include "base/job_context.h"
#include "capture/recognise.h"
#include "base/result_code.h"
#include "base/status.h"
#include "platform/platform.h"
#include "base/truncate.h"
#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::Notification;
using testing_support::RecordingSink;
using testing_support::ScratchDirectory;
using testing_support::WriteFileText;

// A string and not a char, because a char added to a literal such as "data" would be pointer
// arithmetic instead of joining.
std::string Sep() { return std::string(1, platform::kFolderSeparator); }

TEST(MakeOutputPath, ReplacesTheLastExtensionInTheCurrentDirectory) {
  ScratchDirectory dir;
  // Asked for after the ScratchDirectory exists, since that changes the current directory the
  // expected paths are built from.
  const std::string cwd = *platform::CurrentDirectory();
  struct Case {
    std::string input;
    int result;
    std::string output;
  };
  // The folder of the input is dropped and just its last extension replaced, so a.b.mlg becomes
  // a.b.csv. A dot in a folder name is no extension, which is why run inside data.d fails. A bare
  // run.mlg fails as well, for want of a separator. On failure the result is 1 and the output
  // stays empty.
  const std::vector<Case> cases = {
      {Sep() + "data" + Sep() + "run.mlg", 0, cwd + Sep() + "run.csv"},
      {Sep() + "data" + Sep() + "a.b.mlg", 0, cwd + Sep() + "a.b.csv"},
      {Sep() + "x.mlg" + Sep() + "run.slg", 0, cwd + Sep() + "run.csv"},
      {Sep() + "data" + Sep() + "wave.bin", 0, cwd + Sep() + "wave.csv"},
      {"run.mlg", 1, ""},
      {Sep() + "data.d" + Sep() + "run", 1, ""},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(MakeOutputPath(out, c.input.c_str()), c.result) << c.input;
    EXPECT_EQ(out, c.output) << c.input;
  }
  // Null needs a call of its own, because the std::string in Case cannot be built from it.
  std::string out;
  EXPECT_EQ(MakeOutputPath(out, nullptr), 1);
}

TEST(RecogniseInput, DecidesTheFamilyAndTheLayout) {
  ScratchDirectory dir;
  // The lengths are given because the text holds a NUL: built from the pointer alone, the string
  // would end after four characters. The differing bytes after the fifth show that they do not
  // matter to the family.
  const std::string measure("MSLG\0xyz", 8);
  const std::string sample("SPLG\0\0\0\0", 8);
  // A folder whose own name carries a log extension. The same measure log called run.slg is
  // unknown in the scratch directory but a measure log inside x.mlg, so the folder's part of the
  // path counts in the family test.
  std::filesystem::create_directory("x.mlg");
  Bytes marked(64, 0);
  // The marker is little-endian at offset 36: BA then DC is 0xDCBA, which is 56506. The other
  // bytes stay zero, so the first word is neither the 2 nor the 3 that would select another
  // layout.
  marked[36] = 0xBA;  // 56506, the marker
  marked[37] = 0xDC;
  struct Case {
    std::string name;
    std::string bytes;
    InputFamily family;
    WaveformLayout layout;
    ResultCode code;
  };
  const std::vector<Case> cases = {
      {"run.mlg", measure, FAMILY_MEASURE_LOG, LAYOUT_LEGACY, RC_OK},
      {"RUN.MLG", measure, FAMILY_MEASURE_LOG, LAYOUT_LEGACY, RC_OK},
      {"X.Slg", sample, FAMILY_SAMPLE_LOG, LAYOUT_LEGACY, RC_OK},
      {"x.mlg" + Sep() + "run.slg", measure, FAMILY_MEASURE_LOG, LAYOUT_LEGACY, RC_OK},
      // A log's magic under another family's name, or under no extension.
      {"run.slg", measure, FAMILY_UNKNOWN, LAYOUT_LEGACY, RC_UNKNOWN_FILE},
      {"run", sample, FAMILY_UNKNOWN, LAYOUT_LEGACY, RC_UNKNOWN_FILE},
      // No magic: the fifth byte is not NUL, or fewer than eight bytes.
      {"bad.mlg", std::string("MSLGX\0\0\0", 8), FAMILY_WAVEFORM, LAYOUT_LEGACY, RC_OK},
      {"short.mlg", std::string("MSLG\0", 5), FAMILY_WAVEFORM, LAYOUT_LEGACY, RC_OK},
      {"v2.bin", std::string("\2\0\0\0", 4), FAMILY_WAVEFORM, LAYOUT_V2, RC_OK},
      {"v3.bin", std::string("\3\0\0\0", 4), FAMILY_WAVEFORM, LAYOUT_V3, RC_OK},
      {"marked.bin", std::string(marked.begin(), marked.end()), FAMILY_WAVEFORM, LAYOUT_MARKED, RC_OK},
      {"missing.mlg", "", FAMILY_UNKNOWN, LAYOUT_LEGACY, RC_OPEN_FAILED},
  };
  for (const Case& c : cases) {
    // Each file is written just before it is recognised, so RUN.MLG may replace run.mlg on a file
    // system that ignores case without disturbing either case. The missing one is left out to make
    // the open fail.
    if (c.name != "missing.mlg") WriteFileText(dir.File(c.name), c.bytes);
    const InputKind kind = RecogniseInput(dir.File(c.name).c_str());
    EXPECT_EQ(kind.family, c.family) << c.name;
    EXPECT_EQ(kind.layout, c.layout) << c.name;
    EXPECT_EQ(kind.code, c.code) << c.name;
  }
  // Without a separator no output name can be made: a log is then unknown.
  WriteFileText("bare.mlg", measure);
  EXPECT_EQ(RecogniseInput("bare.mlg").code, RC_UNKNOWN_FILE);
  EXPECT_EQ(RecogniseInput(nullptr).code, RC_OPEN_FAILED);
  // A device could keep a read waiting: refused before it is opened.
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  EXPECT_EQ(platform::KindOfPath(device), platform::PathKind::Other);
  EXPECT_EQ(RecogniseInput(device).code, RC_OPEN_FAILED);
  EXPECT_EQ(platform::KindOfPath(dir.path().string().c_str()), platform::PathKind::Folder);
}

TEST(ReportProgress, PostsTheTruncatedPercentOfTheSinglePrecisionFraction) {
  // ReportProgress takes no sink, so this one must exist before the calls to receive what they
  // post.
  RecordingSink sink;
  // The nearest float to 0.29 lies just below it, so a hundred times it is 28.9999992 and
  // truncates to 28; 0.39 gives 38 the same way. The product has to be formed in more than single
  // precision, where it would round up to 29. 0.5 and 1 are exact.
  for (float fraction : {0.0f, 0.29f, 0.39f, 0.5f, 1.0f}) ReportProgress(fraction);
  EXPECT_EQ(sink.Progress(), (std::vector<std::int32_t>{0, 28, 38, 50, 100}));
}

TEST(ResultCodeText, GivesTheFixedTexts) {
  EXPECT_EQ(ResultCodeText(RC_BAD_WAVEFORM_PARAMETER), u"Incorrent waveform parameter.");
  EXPECT_EQ(ResultCodeText(RC_OPEN_FAILED), u"Failed to open binary file.");
  EXPECT_EQ(ResultCodeText(RC_WRITE_FAILED), u"Failed to write output file.");
  EXPECT_EQ(ResultCodeText(RC_OK), u"No error.");
  EXPECT_EQ(ResultCodeText(RC_STOPPED), u"Convert stopped.");
  // Codes without a text of their own get the same words as RC_OK, so success must be judged by
  // the code and not by this text.
  EXPECT_EQ(ResultCodeText(10), u"No error.");
  EXPECT_EQ(ResultCodeText(-1), u"No error.");
}

// The notifications of the job on `path`, writing into the current directory.
std::vector<Notification> Posted(const std::string& path) {
  RecordingSink sink;
  const JobResult result = RunJob(JobRequest{path, "", {}}, sink);
  std::vector<Notification> posted = sink.Notifications();
  // ASSERT_FALSE cannot be used in a function that returns a value, hence the separate test that
  // keeps back() from being called on an empty list.
  EXPECT_FALSE(posted.empty());
  if (!posted.empty()) {
    EXPECT_EQ(posted.back(), (Notification{STATUS_FINISHED, result.code}));
  }
  return posted;
}

// A path that cannot be opened posts no progress at all. Progress 0 therefore tells a listener
// that the file was opened, even when the read then fails as it does for notes.txt.
TEST(RunJob, PostsStartedFirstAndFinishedLast) {
  ScratchDirectory dir;
  EXPECT_EQ(Posted(""), (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_FINISHED, RC_OPEN_FAILED}}));
  EXPECT_EQ(Posted(dir.File("missing.bin")),
            (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_FINISHED, RC_OPEN_FAILED}}));
  WriteFileText("notes.txt", "not a capture");
  EXPECT_EQ(Posted(dir.File("notes.txt")),
            (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_PROGRESS, 0}, {STATUS_FINISHED, RC_READ_FAILED}}));
}

TEST(RunJob, ConvertsALegacyCaptureOnAThreadOfItsOwn) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(1000)));
  RecordingSink sink;
  // The code starts as -1 so that a job that never stored its result cannot pass for RC_OK.
  JobResult result{-1, "", {}};
  // The sink is built on the test's thread and the job runs on another, yet the notifications must
  // still arrive. Joining at once keeps the captured references valid and lets result be read
  // without a lock.
  std::thread([&] { result = RunJob(JobRequest{dir.File("scope.bin"), "", {}}, sink); }).join();
  EXPECT_EQ(result.code, RC_OK);
  EXPECT_EQ(result.message, "");
  const auto posted = sink.Notifications();
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted.front(), (Notification{STATUS_STARTED, 0}));
  EXPECT_EQ(posted.back(), (Notification{STATUS_FINISHED, RC_OK}));
  EXPECT_TRUE(std::filesystem::exists("scope_Analog_Trace.csv"));
  EXPECT_TRUE(std::filesystem::exists("scope_Digital_Trace.csv"));
  EXPECT_TRUE(std::filesystem::exists("scope_Math_Trace.csv"));
}

// Keeps the order of the job's result and its notifications.
class FinishRecordingSink : public ConversionStatusSink {
 public:
  // Both calls append to one list, since two separate lists would lose which of them came first.
  void Post(std::int32_t kind, std::int32_t value) override {
    events.push_back("post " + std::to_string(kind) + " " + std::to_string(value));
  }
  void Finish(const JobResult& result) override {
    events.push_back("finish " + std::to_string(result.code) + " " + result.message);
  }
  std::vector<std::string> events;
};

// The job's code comes with its reason, worded as the request asks, and
// reaches the sink's Finish just before STATUS_FINISHED.
TEST(RunJob, ReturnsTheCodeWithItsMessage) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(100)));
  // The output name is already taken before the job runs. With the format option the analog file
  // is called taken_analog.csv, not the _Analog_Trace.csv name used without options.
  testing_support::WriteFileText("taken_analog.csv", "kept");
  testing_support::WriteFileBytes("taken.bin", LegacyCaptureBytes(DemoLegacyCapture(100)));
  const std::string here = *platform::CurrentDirectory() + Sep();
  using options::OptionWording;
  struct Case {
    std::string input;
    options::OptionValues values;
    OptionWording wording;
    ResultCode code;
    std::string message;  // its start
  };
  // The refusals come in pairs that differ in wording alone: the code stays the same, while the
  // message names either a command-line option or a control of the dialog.
  const Case cases[] = {
      {"scope.bin", {}, OptionWording::Dialog, RC_OK, ""},
      {"scope.bin", {{"format", "csv"}, {"channels", "CH9"}}, OptionWording::CommandLine, RC_BAD_WAVEFORM_PARAMETER,
       "--channels: \"CH9\" names no channel of this file (it has CH1,"},
      {"scope.bin", {{"format", "csv"}, {"channels", "CH9"}}, OptionWording::Dialog, RC_BAD_WAVEFORM_PARAMETER,
       "the file has no channel CH9; it has CH1, "},
      {"taken.bin", {{"format", "csv"}}, OptionWording::CommandLine, RC_WRITE_FAILED,
       here + "taken_analog.csv exists already: add --overwrite to replace it"},
      {"taken.bin", {{"format", "csv"}}, OptionWording::Dialog, RC_WRITE_FAILED,
       here + "taken_analog.csv exists already: tick Replace existing files in Options to replace it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FinishRecordingSink sink;
    const JobResult result = RunJob(JobRequest{dir.File(c.input), "", c.values, c.wording}, sink);
    EXPECT_EQ(result.code, c.code);
    // Just the start is compared, so the cases need not repeat the full channel list. An empty
    // start would match whatever message came, which is why the success case is checked again
    // below.
    EXPECT_EQ(result.message.substr(0, c.message.size()), c.message) << result.message;
    if (c.message.empty()) {
      EXPECT_EQ(result.message, "");
    }
    // With fewer than two events, size() - 2 would wrap round to a huge index, so the test has to
    // stop here.
    ASSERT_GE(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[sink.events.size() - 2], "finish " + std::to_string(c.code) + " " + result.message);
    // The 1 is STATUS_FINISHED in its numeric form, as the sink records the kinds as numbers.
    EXPECT_EQ(sink.events.back(), "post 1 " + std::to_string(c.code));
  }
  // The refused jobs must leave the existing file as it was, in both wordings.
  EXPECT_EQ(testing_support::ReadFileText("taken_analog.csv"), "kept");
}

// A channel the file lacks: the command line's message lists every channel
// as --channels takes them; the dialog's shows runs of three or more
// numbered names as one range.
TEST(SelectChannels, NamesTheMissingChannelInEitherWording) {
  // The model is filled by hand, so no capture file is needed. Both name fields get the same text
  // because no name occurs twice here.
  capture::CaptureInfo info;
  info.groups.resize(2);
  const auto add = [&info](std::size_t group, const std::string& name) {
    info.groups[group].channels.emplace_back();
    info.groups[group].channels.back().name = name;
    info.groups[group].channels.back().uniqueName = name;
  };
  // CH1 and CH2 are a run of two, too short for a range, and CH4 follows a gap. D0 to D7 make a
  // run of eight, and D10 stands apart because D8 and D9 are absent.
  for (const char* name : {"CH1", "CH2", "CH4"}) add(0, name);
  for (int d = 0; d < 8; ++d) add(1, "D" + std::to_string(d));
  add(1, "D10");
  std::vector<std::vector<std::size_t>> selected;
  std::string message;
  // CH1 exists, but one unknown name is enough to refuse the whole list.
  EXPECT_FALSE(capture::SelectChannels(info, "CH1,CH9", selected, message, options::OptionWording::CommandLine));
  EXPECT_EQ(message, "--channels: \"CH9\" names no channel of this file (it has CH1,CH2,CH4,D0,D1,D2,D3,D4,D5,D6,D7,D10)");
  EXPECT_FALSE(capture::SelectChannels(info, "CH9", selected, message, options::OptionWording::Dialog));
  EXPECT_EQ(message, "the file has no channel CH9; it has CH1, CH2, CH4, D0-D7, D10");
  EXPECT_TRUE(capture::SelectChannels(info, "CH2,D0-D1", selected, message, options::OptionWording::Dialog));
  // There is one inner list for each group, and the indices count within the group: D0 is 0 in the
  // second group, not 3 after the analog channels.
  EXPECT_EQ(selected, (std::vector<std::vector<std::size_t>>{{1}, {0, 1}}));
}

// A plain C++ cast is undefined once the value does not fit, so these functions fix the answer.
// 3e9 exceeds 2147483647 and NaN has no integer, and both give INT32_MIN. The 64-bit form keeps
// the low half: 4294967297 is 2^32 + 1 and leaves 1. Beyond 64 bits the result is the top bit
// alone, whose low half is 0.
TEST(Truncation, FollowsTheX86ConversionInstructions) {
  EXPECT_EQ(platform::TruncateToInt32(1399.9999), 1399);
  EXPECT_EQ(platform::TruncateToInt32(-2.5), -2);
  EXPECT_EQ(platform::TruncateToInt32(3e9), INT32_MIN);
  EXPECT_EQ(platform::TruncateToInt32(std::nan("")), INT32_MIN);
  EXPECT_EQ(platform::TruncateToInt64Low32(4294967297.0), 1);
  EXPECT_EQ(platform::TruncateToInt64Low32(-1.0), -1);
  EXPECT_EQ(platform::TruncateToInt64Low32(1e30), 0);
  EXPECT_EQ(platform::TruncateToInt64Low32(std::nan("")), 0);
}

// A sink that sets its job's stop at the first progress past 0, as a user
// pressing Ctrl-C while the files are being written.
class StoppingSink : public RecordingSink {
 public:
  // The notification is recorded before the flag is set, so the progress that triggers the stop is
  // still in the list. Progress 0 is passed over because it comes before the first write.
  void Post(std::int32_t kind, std::int32_t value) override {
    RecordingSink::Post(kind, value);
    if (kind == STATUS_PROGRESS && value > 0) stop.store(true);
  }
  JobStopFlag stop{false};
};

std::string LastBytes(const std::string& path, std::size_t count) {
  const std::string text = testing_support::ReadFileText(path);
  // A text shorter than count is returned whole; the subtraction would otherwise wrap and substr
  // would throw.
  return text.substr(text.size() < count ? 0 : text.size() - count);
}

TEST(JobStop, StopsAfterTheCurrentWriteLeavingWholeLines) {
  ScratchDirectory dir;
  // The inputs must be large enough for several writes per file. A few rows go out in a single
  // write, and the stop would then have nothing left to cut off.
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(2000000)));
  testing_support::WriteFileBytes("measure.mlg", MeasureLogBytes(DemoMeasureLog(8, 500000)));
  struct Case {
    std::string input;
    std::string output;
    std::string lineEnd;
  };
  const Case cases[] = {
      {"scope.bin", "scope_Analog_Trace.csv", "\r\n"},
      {"measure.mlg", "measure.csv", "\n"},
  };
  for (const Case& c : cases) {
    std::vector<Notification> posted;
    {
      // A new sink for each case, so the flag set by one does not stop the next. The request holds
      // just a pointer to the flag, so the sink has to outlive the job; the notifications are
      // copied out before it goes.
      StoppingSink sink;
      JobRequest request{dir.File(c.input), "", {}};
      request.context.stop = &sink.stop;
      EXPECT_EQ(RunJob(request, sink).code, RC_STOPPED);
      posted = sink.Notifications();
    }
    ASSERT_FALSE(posted.empty()) << c.input;
    EXPECT_EQ(posted.back(), (Notification{STATUS_FINISHED, RC_STOPPED})) << c.input;
    // The two writers end their lines differently, so each case brings its own ending. A file cut
    // in the middle of a row would fail here.
    EXPECT_EQ(LastBytes(c.output, c.lineEnd.size()), c.lineEnd) << c.input;
    // Stopped well before the end: the file holds a part of the rows.
    EXPECT_LT(std::filesystem::file_size(c.output), 60000000u) << c.input;
  }
  // The capture's later files are never started.
  EXPECT_FALSE(std::filesystem::exists("scope_Digital_Trace.csv"));
}

TEST(JobStop, AskedBeforeTheStartWritesNothing) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes("scope.bin", LegacyCaptureBytes(DemoLegacyCapture(1000)));
  // The flag can be const because the job reads it through the request's pointer and never sets
  // it.
  const JobStopFlag stop{true};
  RecordingSink sink;
  JobRequest request{dir.File("scope.bin"), "", {}};
  request.context.stop = &stop;
  EXPECT_EQ(RunJob(request, sink).code, RC_STOPPED);
  // Even a job stopped before it begins posts its finish, so a listener waiting for that is not
  // left hanging.
  EXPECT_EQ(sink.Notifications().back(), (Notification{STATUS_FINISHED, RC_STOPPED}));
  EXPECT_FALSE(std::filesystem::exists("scope_Analog_Trace.csv"));
  // The stop is the job's own: a job of another context runs to its end.
  EXPECT_EQ(Posted(dir.File("scope.bin")).back(), (Notification{STATUS_FINISHED, RC_OK}));
}

}  // namespace
