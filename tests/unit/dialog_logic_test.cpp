#include "app/dialog_logic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <functional>
#include <thread>
#include <vector>

#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::Notification;
using testing_support::ScratchDirectory;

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

TEST(DialogLogic, StartedDisablesTheInputsAndShowsTheBarAtZero) {
  RecordingView view;
  EXPECT_EQ(dialog::OnConvertStatus(view, STATUS_STARTED, 0), 0);
  EXPECT_EQ(view.calls, (Calls{"disable", "range 0..100", "position 0", "show bar"}));
}

TEST(DialogLogic, ProgressOnlyMovesTheBar) {
  RecordingView view;
  EXPECT_EQ(dialog::OnConvertStatus(view, STATUS_PROGRESS, 42), 0);
  EXPECT_EQ(view.calls, (Calls{"position 42"}));
}

TEST(DialogLogic, UnknownKindsChangeNothing) {
  RecordingView view;
  for (std::int32_t kind : {3, -1, 2000}) EXPECT_EQ(dialog::OnConvertStatus(view, kind, 5), 0);
  EXPECT_TRUE(view.calls.empty());
}

TEST(DialogLogic, FinishedEnablesHidesThenShowsTheResult) {
  struct Case {
    ResultCode code;
    std::string shown;
  };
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
    EXPECT_EQ(dialog::OnConvertStatus(view, STATUS_FINISHED, c.code), 0);
    EXPECT_EQ(view.calls, (Calls{"enable", "hide bar", c.shown}));
  }
}

TEST(DialogLogic, TemplatesKeepTheTabOrderAndHideTheBar) {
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
  EXPECT_EQ(dialog::FindControl(dialog::MAIN_DIALOG, IDC_STATIC_TIP), nullptr);
}

// A sink that lets the test wait for a job's last notification.
class WaitingSink : public ConversionStatusSink {
 public:
  void Post(std::int32_t kind, std::int32_t value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    notifications_.push_back({kind, value});
    changed_.notify_all();
  }
  // The notifications up to the first STATUS_FINISHED; fails after 10 s.
  std::vector<Notification> WaitForFinish() {
    std::unique_lock<std::mutex> lock(mutex_);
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

void WaitForJobsToReturn() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dialog::RunningJobs() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(dialog::RunningJobs(), 0);
}

// Plays the notifications into a view, as the dialog thread would.
RecordingView Replay(const std::vector<Notification>& notifications) {
  RecordingView view;
  for (const Notification& n : notifications) dialog::OnConvertStatus(view, n.kind, n.value);
  return view;
}

TEST(DialogLogic, ConvertWithAnEmptyPathEndsInTheOpenError) {
  WaitingSink sink;
  RecordingView view;
  dialog::OnConvert(view, "", &sink);
  const std::vector<Notification> notifications = sink.WaitForFinish();
  WaitForJobsToReturn();
  SetStatusWindow(nullptr);
  EXPECT_EQ(notifications, (std::vector<Notification>{{STATUS_STARTED, 0}, {STATUS_FINISHED, RC_OPEN_FAILED}}));
  EXPECT_EQ(Replay(notifications).calls, (Calls{"disable", "range 0..100", "position 0", "show bar", "enable",
                                                "hide bar", "box Error: Failed to open binary file."}));
}

TEST(DialogLogic, ConvertOfACaptureMovesTheBarAndEndsInTheTip) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes(dir.File("run1.bin"), LegacyCaptureBytes(DemoLegacyCapture(2000)));
  WaitingSink sink;
  RecordingView unused;
  dialog::OnConvert(unused, dir.File("run1.bin"), &sink);
  EXPECT_EQ(g_statusWindow, &sink);
  const std::vector<Notification> notifications = sink.WaitForFinish();
  WaitForJobsToReturn();
  SetStatusWindow(nullptr);

  ASSERT_GE(notifications.size(), 3u);
  EXPECT_EQ(notifications.front(), (Notification{STATUS_STARTED, 0}));
  EXPECT_EQ(notifications.back(), (Notification{STATUS_FINISHED, RC_OK}));
  const RecordingView view = Replay(notifications);
  EXPECT_TRUE(view.inputsEnabled);
  EXPECT_FALSE(view.progressShown);
  EXPECT_EQ(view.calls.back(), "tip");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "run1_Analog_Trace.csv"));
}

// The jobs a stand-in thread starter was given, run when the test says.
std::vector<std::function<void()>> g_heldJobs;
void HoldJob(std::function<void()> body) { g_heldJobs.push_back(std::move(body)); }
void RefuseThread(std::function<void()>) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }

TEST(DialogLogic, ConvertWhileAJobIsPendingStartsNoSecondJob) {
  ScratchDirectory dir;
  testing_support::WriteFileBytes(dir.File("run1.bin"), LegacyCaptureBytes(DemoLegacyCapture(100)));
  WaitingSink sink;
  RecordingView view;
  dialog::SetJobThreadStarter(HoldJob);
  dialog::OnConvert(view, dir.File("run1.bin"), &sink);
  dialog::OnConvert(view, dir.File("run1.bin"), &sink);  // the double click
  dialog::SetJobThreadStarter(nullptr);
  ASSERT_EQ(g_heldJobs.size(), 1u);
  EXPECT_EQ(dialog::RunningJobs(), 1);
  std::thread(g_heldJobs.front()).join();
  g_heldJobs.clear();
  SetStatusWindow(nullptr);
  EXPECT_EQ(dialog::RunningJobs(), 0);
  EXPECT_TRUE(view.calls.empty());
}

TEST(DialogLogic, AThreadThatCannotStartShowsTheMallocErrorWithTheInputsEnabled) {
  WaitingSink sink;
  RecordingView view;
  dialog::SetJobThreadStarter(RefuseThread);
  EXPECT_NO_THROW(dialog::OnConvert(view, "run1.bin", &sink));
  dialog::SetJobThreadStarter(nullptr);
  SetStatusWindow(nullptr);
  EXPECT_EQ(view.calls, (Calls{"enable", "box Error: Failed to malloc memory."}));
  EXPECT_EQ(dialog::RunningJobs(), 0);
}

TEST(DialogLogic, ATypedBarePathConvertsAgainstTheCurrentDirectory) {
  ScratchDirectory dir;  // the current directory
  testing_support::WriteFileBytes("measure.mlg", MeasureLogBytes(DemoMeasureLog(2, 10)));
  WaitingSink sink;
  RecordingView unused;
  dialog::OnConvert(unused, "measure.mlg", &sink);
  const std::vector<Notification> notifications = sink.WaitForFinish();
  WaitForJobsToReturn();
  SetStatusWindow(nullptr);
  EXPECT_EQ(notifications.back(), (Notification{STATUS_FINISHED, RC_OK}));
  EXPECT_TRUE(std::filesystem::exists("measure.csv"));
}

// Convert hands the dialog's options to the job with the path; the Convert
// of a dialog without options hands none, which is the classic output.
TEST(DialogLogic, ConvertHandsItsOptionsToTheJob) {
  const options::OptionValues chosen{{"format", "csv"}, {"delimiter", ";"}, {"channels", "CH1"}};
  const auto convert = [](const options::OptionValues* values) {
    WaitingSink sink;
    RecordingView view;
    if (values != nullptr) {
      dialog::OnConvert(view, "", *values, &sink);
    } else {
      dialog::OnConvert(view, "", &sink);
    }
    sink.WaitForFinish();
    WaitForJobsToReturn();
    SetStatusWindow(nullptr);
    platform::Lock lock(g_pathMutex);
    return JobOptionsLocked();
  };
  EXPECT_EQ(convert(&chosen), chosen);
  EXPECT_EQ(convert(nullptr), options::OptionValues{});
}

}  // namespace
