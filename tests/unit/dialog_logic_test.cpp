/*
 * Drives the dialog's logic without a window and compares the calls it makes on a recording view.
 * Some tests feed status notifications straight to OnConvertStatus. Others start a job through
 * OnConvert, collect what it posts in a WaitingSink, and replay that into a view on the test's own
 * thread. A replaceable thread starter holds a job back or refuses it, so that pending, stopped
 * and failed starts need no timing. Tests that use it must put the default back with nullptr,
 * because the starter is shared by the whole process.
 */
#include "app/dialog_logic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::Notification;
using testing_support::ScratchDirectory;

// Turns the dialog's UTF-16 text into something that compares and prints easily. Anything outside
// ASCII becomes a question mark, so two different such characters would compare equal; line breaks
// are kept.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

// Records every call as one line, and the state the calls leave behind.
class RecordingView : public dialog::DialogView {
 public:
  std::vector<std::string> calls;
  bool inputsEnabled = true;
  bool progressShown = false;
  // -1 lies outside the bar's range of 0 to 100, so a value never set can be told from a position
  // of 0.
  int lower = -1, upper = -1, position = -1;

  void EnableInputs(bool enabled) override {
    inputsEnabled = enabled;
    calls.push_back(enabled ? "enable" : "disable");
  }
  void SetProgressRange(int from, int to) override {
    lower = from;
    upper = to;
    calls.push_back("range " + std::to_string(from) + ".." + std::to_string(to));
  }
  void SetProgressPosition(int at) override {
    position = at;
    calls.push_back("position " + std::to_string(at));
  }
  void ShowProgress(bool shown) override {
    progressShown = shown;
    calls.push_back(shown ? "show bar" : "hide bar");
  }
  void ShowTip() override { calls.push_back("tip"); }
  void ShowError(const std::u16string& text, std::u16string_view caption) override {
    calls.push_back("box " + Narrow(caption) + ": " + Narrow(text));
  }
};

using Calls = std::vector<std::string>;

// One notification of a job without a message.
std::int32_t Status(dialog::DialogView& view, std::int32_t kind, std::int32_t value) {
  // The sink forwards to nothing and has no finished result, so a box opened here can show only
  // the text of the code.
  dialog::DetachableSink job(nullptr);
  return dialog::OnConvertStatus(view, job, kind, value);
}

TEST(DialogLogic, StartedDisablesTheInputsAndShowsTheBarAtZero) {
  RecordingView view;
  EXPECT_EQ(Status(view, STATUS_STARTED, 0), 0);
  // The order is part of the check: range and position are set before the bar is shown, so it
  // never appears with the place left by an earlier job.
  EXPECT_EQ(view.calls, (Calls{"disable", "range 0..100", "position 0", "show bar"}));
}

TEST(DialogLogic, ProgressOnlyMovesTheBar) {
  RecordingView view;
  EXPECT_EQ(Status(view, STATUS_PROGRESS, 42), 0);
  EXPECT_EQ(view.calls, (Calls{"position 42"}));
}

TEST(DialogLogic, UnknownKindsChangeNothing) {
  RecordingView view;
  for (std::int32_t kind : {3, -1, 2000}) EXPECT_EQ(Status(view, kind, 5), 0);
  EXPECT_TRUE(view.calls.empty());
}

TEST(DialogLogic, FinishedEnablesHidesThenShowsTheResult) {
  struct Case {
    ResultCode code;
    std::string shown;
  };
  // Codes without a text of their own, here 10 and -1, still open an error box, with the text for
  // no error. Only RC_OK leads to the tip.
  const Case cases[] = {
      {RC_OK, "tip"},
      {RC_OPEN_FAILED, "box Error: Failed to open binary file."},
      {RC_BAD_WAVEFORM_PARAMETER, "box Error: Incorrent waveform parameter."},
      {RC_WRITE_FAILED, "box Error: Failed to write output file."},
      {RC_STOPPED, "box Error: Convert stopped."},
      {10, "box Error: No error."},
      {-1, "box Error: No error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    RecordingView view;
    EXPECT_EQ(Status(view, STATUS_FINISHED, c.code), 0);
    // The result comes last, so the inputs are usable again and the bar is gone by the time the
    // tip or box appears.
    EXPECT_EQ(view.calls, (Calls{"enable", "hide bar", c.shown}));
  }
}

// The job's message shows under the code's text, once: the next job's box
// has only its own.
TEST(DialogLogic, FinishedShowsTheJobsMessageUnderTheCodesText) {
  dialog::DetachableSink job(nullptr);
  // Finish stores the result in the sink, and the next STATUS_FINISHED takes the message out. The
  // second notification below therefore shows the code's text alone, although Finish was not
  // called in between.
  job.Finish(JobResult{RC_WRITE_FAILED, "/data/run1_analog.csv exists already", {}});
  RecordingView view;
  dialog::OnConvertStatus(view, job, STATUS_FINISHED, RC_WRITE_FAILED);
  dialog::OnConvertStatus(view, job, STATUS_FINISHED, RC_OPEN_FAILED);
  EXPECT_EQ(view.calls, (Calls{"enable", "hide bar", "box Error: Failed to write output file.\n/data/run1_analog.csv exists already",
                               "enable", "hide bar", "box Error: Failed to open binary file."}));
  RecordingView finished;
  job.Finish(JobResult{RC_OK, "", {}});
  dialog::OnConvertStatus(finished, job, STATUS_FINISHED, RC_OK);
  EXPECT_EQ(finished.calls.back(), "tip");
}

TEST(DialogLogic, TemplatesKeepTheTabOrderAndHideTheBar) {
  // Tab order follows the order of the controls in the template, so moving an entry there changes
  // how the keyboard walks the dialog and breaks this comparison.
  std::vector<int> tabStops;
  for (const dialog::ControlTemplate& control : dialog::MAIN_DIALOG.controls) {
    if (control.tabStop) tabStops.push_back(control.id);
  }
  EXPECT_EQ(tabStops, (std::vector<int>{IDC_EDIT_PATH, IDC_BUTTON_CONVERT}));
  const dialog::ControlTemplate* bar = dialog::FindControl(dialog::MAIN_DIALOG, IDC_PROGRESS_CONVERT);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->visible);
  const dialog::ControlTemplate* tip = dialog::FindControl(dialog::TIP_DIALOG, IDC_STATIC_TIP);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text, u"Convert finished!");
  // The lookup stays within the template it is given: the tip's text belongs to the other dialog,
  // and the result is null.
  EXPECT_EQ(dialog::FindControl(dialog::MAIN_DIALOG, IDC_STATIC_TIP), nullptr);
}

// A sink that lets the test wait for a job's last notification.
class WaitingSink : public ConversionStatusSink {
 public:
  // Jobs call this from their own thread while the test waits in WaitForFinish, so the list is
  // touched only under the mutex.
  void Post(std::int32_t kind, std::int32_t value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    notifications_.push_back({kind, value});
    changed_.notify_all();
  }
  // The notifications up to the first STATUS_FINISHED; fails after 10 s.
  std::vector<Notification> WaitForFinish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate looks through the stored notifications before sleeping, so a job that finished
    // before the wait began is seen at once. A timeout is recorded as a failure without ending the
    // test, and the list so far is returned as a copy taken under the lock.
    const bool finished = changed_.wait_for(lock, std::chrono::seconds(10), [this] {
      for (const Notification& n : notifications_) {
        if (n.kind == STATUS_FINISHED) return true;
      }
      return false;
    });
    EXPECT_TRUE(finished);
    return notifications_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Notification> notifications_;
};

// The last notification can arrive while the job's thread is still on its way out. Tests wait here
// as well before they end, since the sink the job posts to is a local variable of the test, and
// the count of running jobs would carry over into the next one.
void WaitForJobsToReturn() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dialog::RunningJobs() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(dialog::RunningJobs(), 0);
}

// Plays the notifications into a view, as the dialog thread would.
RecordingView Replay(const std::vector<Notification>& notifications, dialog::DetachableSink& job) {
  RecordingView view;
  for (const Notification& n : notifications) dialog::OnConvertStatus(view, job, n.kind, n.value);
  return view;
}

// A job's sink as the dialog holds it, forwarding to `sink`.
std::shared_ptr<dialog::DetachableSink> JobSinkTo(ConversionStatusSink& sink) {
  return std::make_shared<dialog::DetachableSink>(&sink);
}

TEST(DialogLogic, ConvertWithAnEmptyPathEndsInTheOpenError) {
  WaitingSink sink;
  const auto job = JobSinkTo(sink);
  RecordingView view;
  dialog::OnConvert(view, "", job);
  const std::vector<Notification> notifications = sink.WaitForFinish();
  WaitForJobsToReturn();
  // An empty path is not turned away before the start: the job runs, posts its start, and fails on
  // opening the file with no progress in between.
  EXPECT_EQ(notifications, (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_FINISHED, RC_OPEN_FAILED}}));
  EXPECT_EQ(Replay(notifications, *job).calls, (Calls{"disable", "range 0..100", "position 0", "show bar", "enable",
                                                "hide bar", "box Error: Failed to open binary file."}));
}

TEST(DialogLogic, ConvertOfACaptureMovesTheBarAndEndsInTheTip) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes(dir.File("run1.bin"), LegacyCaptureBytes(DemoLegacyCapture(2000)));
  WaitingSink sink;
  const auto job = JobSinkTo(sink);
  RecordingView unused;
  dialog::OnConvert(unused, dir.File("run1.bin"), job);
  const std::vector<Notification> notifications = sink.WaitForFinish();
  WaitForJobsToReturn();

  // Three is the least a successful conversion posts: the start, at least one progress value and
  // the finish. The exact number of progress values is left open.
  ASSERT_GE(notifications.size(), 3u);
  EXPECT_EQ(notifications.front(), (Notification{STATUS_STARTED, 0}));
  EXPECT_EQ(notifications.back(), (Notification{STATUS_FINISHED, RC_OK}));
  const RecordingView view = Replay(notifications, *job);
  EXPECT_TRUE(view.inputsEnabled);
  EXPECT_FALSE(view.progressShown);
  EXPECT_EQ(view.calls.back(), "tip");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "run1_Analog_Trace.csv"));
}

// The jobs a stand-in thread starter was given, run when the test says.
std::vector<std::function<void()>> g_heldJobs;
// The body is stored, not run, so the test decides when the job proceeds. The list is global
// because a plain function has nowhere else to keep it, and each test clears it after use.
void HoldJob(std::function<void()> body) { g_heldJobs.push_back(std::move(body)); }
// Throws the error std::thread itself raises when the system cannot provide another thread.
void RefuseThread(std::function<void()>) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }

TEST(DialogLogic, ConvertWhileAJobIsPendingStartsNoSecondJob) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes(dir.File("run1.bin"), LegacyCaptureBytes(DemoLegacyCapture(100)));
  WaitingSink sink;
  const auto job = JobSinkTo(sink);
  RecordingView view;
  dialog::SetJobThreadStarter(HoldJob);
  dialog::OnConvert(view, dir.File("run1.bin"), job);
  dialog::OnConvert(view, dir.File("run1.bin"), job);  // the double click
  dialog::SetJobThreadStarter(nullptr);
  ASSERT_EQ(g_heldJobs.size(), 1u);
  // A job counts as running from the moment it is handed to the starter, before its body has
  // begun. That closes the gap in which a second click could start another.
  EXPECT_EQ(dialog::RunningJobs(), 1);
  // The body runs on a thread of its own, as a real job would, and join makes sure it has returned
  // before the count is read.
  std::thread(g_heldJobs.front()).join();
  g_heldJobs.clear();
  EXPECT_EQ(dialog::RunningJobs(), 0);
  // OnConvert leaves the view alone when the start succeeds. Disabling the inputs is left to the
  // STATUS_STARTED notification, which nobody plays into this view.
  EXPECT_TRUE(view.calls.empty());
}

// Closing the dialog sets the stop of the job it started: held until then,
// the job finishes stopped and writes nothing.
TEST(DialogLogic, ClosingSetsTheStopOfTheRunningJob) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes(dir.File("run1.bin"), LegacyCaptureBytes(DemoLegacyCapture(100)));
  WaitingSink sink;
  RecordingView view;
  dialog::SetJobThreadStarter(HoldJob);
  // The test keeps no reference to this sink, so the job must hold its own for as long as it may
  // post.
  dialog::OnConvert(view, dir.File("run1.bin"), JobSinkTo(sink));
  dialog::SetJobThreadStarter(nullptr);
  ASSERT_EQ(g_heldJobs.size(), 1u);
  // The argument allows no waiting time, so the call sets the stop and returns false because the
  // held job is still counted. Once the job has run and returned, the same call gives true.
  EXPECT_FALSE(dialog::StopRunningJobs(0));
  std::thread(g_heldJobs.front()).join();
  g_heldJobs.clear();
  EXPECT_EQ(sink.WaitForFinish().back(), (Notification{STATUS_FINISHED, RC_STOPPED}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "run1_Analog_Trace.csv"));
  EXPECT_TRUE(dialog::StopRunningJobs(0));
}

TEST(DialogLogic, AThreadThatCannotStartShowsTheMallocErrorWithTheInputsEnabled) {
  WaitingSink sink;
  RecordingView view;
  dialog::SetJobThreadStarter(RefuseThread);
  EXPECT_NO_THROW(dialog::OnConvert(view, "run1.bin", JobSinkTo(sink)));
  dialog::SetJobThreadStarter(nullptr);
  // No job ran, so no notification will arrive and the view has to be called directly. There is no
  // hide bar entry, because the bar was never shown, and the count of jobs is back at zero.
  EXPECT_EQ(view.calls, (Calls{"enable", "box Error: Failed to malloc memory."}));
  EXPECT_EQ(dialog::RunningJobs(), 0);
}

TEST(DialogLogic, ATypedBarePathConvertsAgainstTheCurrentDirectory) {
  ScratchDirectory dir;  // the current directory
  testing_support::WriteFileBytes("measure.mlg", MeasureLogBytes(DemoMeasureLog(2, 10)));
  WaitingSink sink;
  RecordingView unused;
  dialog::OnConvert(unused, "measure.mlg", JobSinkTo(sink));
  const std::vector<Notification> notifications = sink.WaitForFinish();
  WaitForJobsToReturn();
  EXPECT_EQ(notifications.back(), (Notification{STATUS_FINISHED, RC_OK}));
  // A measurement log gives one table named after the input, without the _Analog_Trace part that a
  // waveform's file gets.
  EXPECT_TRUE(std::filesystem::exists("measure.csv"));
}

// A file of the dialog is a job of its own: absolute, into the current
// directory, with the dialog's options, its messages naming the dialog's
// controls.
TEST(DialogLogic, TheSingleFilesRequestWritesIntoTheCurrentDirectory) {
  const options::OptionValues chosen{{"format", "csv"}, {"delimiter", ";"}};
  const auto stop = std::make_shared<JobStopFlag>(false);
  const JobRequest request = dialog::DialogJobRequest("/data/run1.bin", "", chosen, stop);
  EXPECT_EQ(request.inputPath, "/data/run1.bin");
  EXPECT_EQ(request.outputFolder, "");
  EXPECT_EQ(request.options, chosen);
  EXPECT_EQ(request.wording, options::OptionWording::Dialog);
  // The request holds a bare pointer to the flag, so whoever builds it must keep the shared
  // pointer alive until the job is done.
  EXPECT_EQ(request.context.stop, stop.get());
  EXPECT_EQ(request.context.diagnostics, stdout);
}

// Convert hands its options to the job, and the Error box says why the job
// failed in the dialog's words.
TEST(DialogLogic, TheErrorBoxSaysWhyInTheDialogsWords) {
  struct Case {
    const char* what;
    options::OptionValues values;
    const char* existing;  // an output there before the job, or nullptr
    std::string box;       // the start of the box's text
  };
  const Case cases[] = {
      {"an existing output", {{"format", "csv"}}, "run1_analog.csv",
       "box Error: Failed to write output file.\n"},
      {"a channel the file lacks", {{"format", "csv"}, {"channels", "CH9"}}, nullptr,
       "box Error: Incorrent waveform parameter.\nthe file has no channel CH9; it has CH1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;  // the current directory
    testing_support::WriteFileBytes("run1.bin", LegacyCaptureBytes(DemoLegacyCapture(100)));
    if (c.existing != nullptr) testing_support::WriteFileBytes(c.existing, {});
    WaitingSink sink;
    const auto job = JobSinkTo(sink);
    RecordingView unused;
    dialog::OnConvert(unused, "run1.bin", c.values, job);
    const std::vector<Notification> notifications = sink.WaitForFinish();
    WaitForJobsToReturn();
    const std::string box = Replay(notifications, *job).calls.back();
    // Only the start is compared, because the line after it may begin with a path that differs
    // from run to run. The wording that follows the file name is checked separately below.
    EXPECT_EQ(box.substr(0, c.box.size()), c.box) << box;
    if (c.existing != nullptr) {
      EXPECT_NE(box.find("run1_analog.csv exists already: tick Replace existing files in Options to replace it"),
                std::string::npos)
          << box;
    }
  }
}

}  // namespace
