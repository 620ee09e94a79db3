/*
 * Runs the main dialog's conversions on threads of their own and turns what they report into
 * control changes. OnConvert builds a JobRequest and hands it to StartTrackedJob, the job posts
 * through a DetachableSink, and the front end passes each notification to OnConvertStatus, which
 * ends with the Tip or the error box. The running count and the list of stops are shared between
 * the dialog's thread and the job threads: StartTrackedJob and its thread keep them, while
 * StopRunningJobs sets the stops and waits for the count to reach zero.
 */
#include "app/dialog_logic.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "app/options_window_logic.h"
#include "platform/platform.h"
#include "plot/plot_file.h"
#include "tarnwick_version.h"

namespace dialog {
namespace {

// The progress bar is the one control that starts hidden; OnConvertStatus shows it at
// STATUS_STARTED and hides it again at STATUS_FINISHED.
constexpr std::array MAIN_CONTROLS{
    ControlTemplate{IDC_BUTTON_BROWSE, CONTROL_PUSH_BUTTON, u"Browse", 162, 17, 30, 12, false, true},
    ControlTemplate{IDC_EDIT_PATH, CONTROL_EDIT, u"", 57, 17, 99, 12, true, true},
    ControlTemplate{CONTROL_NO_ID, CONTROL_LABEL, u"File Path:", 21, 19, 32, 12, false, true},
    ControlTemplate{IDC_BUTTON_CONVERT, CONTROL_PUSH_BUTTON, u"Convert", 84, 61, 50, 14, true, true},
    ControlTemplate{IDC_PROGRESS_CONVERT, CONTROL_PROGRESS_BAR, u"", 16, 49, 185, 9, false, false},
};

constexpr std::array TIP_CONTROLS{
    ControlTemplate{BUTTON_OK, CONTROL_DEFAULT_BUTTON, u"OK", 28, 41, 43, 12, true, true},
    ControlTemplate{BUTTON_CANCEL, CONTROL_PUSH_BUTTON, u"Cancel", 87, 41, 43, 12, true, true},
    ControlTemplate{IDC_STATIC_TIP, CONTROL_CENTRED_LABEL, TIP_TEXT, 44, 16, 70, 13, false, true},
};

// The empty u literal before TARNWICK_ABOUT_VERSION joins the macro's literal at compile time and
// makes the whole text UTF-16.
constexpr std::array ABOUT_CONTROLS{
    ControlTemplate{IDR_MAINFRAME, CONTROL_ICON, u"", 14, 14, 20, 20, false, true},
    ControlTemplate{CONTROL_NO_ID, CONTROL_LABEL, u"" TARNWICK_ABOUT_VERSION, 42, 14, 114, 8, false, true},
    ControlTemplate{CONTROL_NO_ID, CONTROL_LABEL, u"Instrument files to CSV", 42, 26, 114, 8, false, true},
    ControlTemplate{BUTTON_OK, CONTROL_DEFAULT_BUTTON, u"OK", 113, 41, 50, 14, true, true},
};

// Jobs started here and not yet returned, and the stops of those that have one.
std::atomic<int> g_runningJobs{0};
platform::Mutex g_runningStopsMutex;
std::vector<SharedJobStop> g_runningStops;

void TrackStop(const SharedJobStop& stop) {
  if (stop == nullptr) return;
  platform::Lock lock(g_runningStopsMutex);
  g_runningStops.push_back(stop);
}

void UntrackStop(const SharedJobStop& stop) {
  if (stop == nullptr) return;
  platform::Lock lock(g_runningStopsMutex);
  const auto at = std::find(g_runningStops.begin(), g_runningStops.end(), stop);
  if (at != g_runningStops.end()) g_runningStops.erase(at);
}

JobThreadStarter g_startJobThread = platform::StartDetachedThread;

}  // namespace

const DialogTemplate MAIN_DIALOG{IDD_QUANDEL_DIALOG, u"Tarnwick", 217, 84, 10, MAIN_CONTROLS};
const DialogTemplate TIP_DIALOG{IDD_TIP, u"Tip", 159, 60, 10, TIP_CONTROLS};
const DialogTemplate ABOUT_DIALOG{IDD_ABOUTBOX, u"About Tarnwick", 170, 62, 8, ABOUT_CONTROLS};

const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
  for (const ControlTemplate& control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// Forwards with the lock held, so Detach waits for a Post in progress and no call reaches the
// target once Detach has returned.
void DetachableSink::Post(std::int32_t kind, std::int32_t value) {
  platform::Lock lock(mutex_);
  if (target_ != nullptr) target_->Post(kind, value);
}

// The message is kept even after Detach. It has to be here before STATUS_FINISHED is handled, or
// the error box shows the code's text alone.
void DetachableSink::Finish(const JobResult& result) {
  platform::Lock lock(mutex_);
  message_ = result.message;
}

void DetachableSink::Detach() {
  platform::Lock lock(mutex_);
  target_ = nullptr;
}

std::string DetachableSink::TakeMessage() {
  platform::Lock lock(mutex_);
  return std::exchange(message_, std::string());
}

// The request carries just the raw pointer of stop, so the caller must keep stop alive while the
// job runs; OnConvert does so by passing it to StartTrackedJob, whose thread holds a copy.
JobRequest DialogJobRequest(const std::string& input, const std::string& outputFolder,
                            const options::OptionValues& values, const SharedJobStop& stop) {
  JobRequest request{input, outputFolder, values, options::OptionWording::Dialog};
  request.drawPicture = plot::PictureDrawerFor(values);
  request.context = JobContext{stop.get(), stdout};
  return request;
}

void OnConvert(DialogView& view, const std::string& path, const std::shared_ptr<DetachableSink>& sink) {
  OnConvert(view, path, {}, sink);
}

void OnConvert(DialogView& view, const std::string& path, const options::OptionValues& values,
               const std::shared_ptr<DetachableSink>& sink) {
  // Only the dialog's thread starts jobs: no second one can slip in between.
  if (g_runningJobs.load() > 0) return;
  // One file writes where the classic dialog wrote: the current directory.
  // One file is a job of its own, with a stop of its own.
  const auto stop = std::make_shared<JobStopFlag>(false);
  const JobRequest request = DialogJobRequest(platform::AbsolutePath(path), std::string(), values, stop);
  // The closure copies the request and the shared sink, so both last as long as the job even when
  // the dialog closes first.
  if (!StartTrackedJob([request, sink] { RunJob(request, *sink); }, stop)) {
    view.EnableInputs(true);
    view.ShowError(ResultCodeText(RC_MALLOC_FAILED), ERROR_CAPTION);
  }
}

bool StartTrackedJob(std::function<void()> body, SharedJobStop stop) {
  // Counted before the thread exists, so that a second OnConvert is refused even while the first
  // job's thread has yet to begin.
  ++g_runningJobs;
  try {
    TrackStop(stop);
    g_startJobThread([body = std::move(body), stop] {
      body();
      UntrackStop(stop);
      // The count goes down last: when StopRunningJobs sees it at zero, the job's stop is already
      // off the list.
      --g_runningJobs;
    });
  } catch (const std::exception&) {  // std::system_error, std::bad_alloc
    UntrackStop(stop);
    --g_runningJobs;
    return false;
  }
  return true;
}

void SetJobThreadStarter(JobThreadStarter starter) {
  g_startJobThread = starter != nullptr ? starter : platform::StartDetachedThread;
}

std::int32_t OnConvertStatus(DialogView& view, DetachableSink& job, std::int32_t kind, std::int32_t value) {
  switch (kind) {
    case STATUS_STARTED:
      view.EnableInputs(false);
      view.SetProgressRange(0, 100);
      view.SetProgressPosition(0);
      view.ShowProgress(true);
      break;
    case STATUS_FINISHED:
      // The inputs come back before the result is shown, because both result boxes are modal and
      // would keep them disabled until closed.
      view.EnableInputs(true);
      view.ShowProgress(false);
      ShowConversionResult(view, value, job.TakeMessage());
      break;
    case STATUS_PROGRESS:
      view.SetProgressPosition(value);
      break;
    default:
      break;
  }
  return 0;
}

void ShowConversionResult(DialogView& view, ResultCode code, const std::string& message) {
  if (code == RC_OK) {
    view.ShowTip();
  } else {
    view.ShowError(ErrorText(code, message), ERROR_CAPTION);
  }
}

std::u16string ErrorText(ResultCode code, const std::string& message) {
  std::u16string text = ResultCodeText(code);
  if (message.empty()) return text;
  text.push_back(u'\n');
  text.append(Utf16FromUtf8(message));
  return text;
}

int RunningJobs() { return g_runningJobs.load(); }

// A job started without a stop is not told to end but is waited for all the same. A wait of 0 sets
// the stops and reports the present state without sleeping.
bool StopRunningJobs(int waitMilliseconds) {
  if (g_runningJobs.load() == 0) return true;
  {
    platform::Lock lock(g_runningStopsMutex);
    for (const SharedJobStop& stop : g_runningStops) stop->store(true);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  while (g_runningJobs.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return g_runningJobs.load() == 0;
}

}  // namespace dialog
