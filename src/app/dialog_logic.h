// What the main dialog decides, apart from any toolkit: the templates and
// texts of the three dialogs, the Convert step, and the handling of a job's
// status notifications. A front end binds its controls to DialogView and calls
// OnConvert, OnConvertStatus and ShowConversionResult from its handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/resource.h"
#include "job/job_request.h"
#include "base/result_code.h"
#include "base/status.h"
#include "options/option_table.h"
#include "platform/platform.h"

namespace dialog {

// Ids of the standard push buttons of the Tip and About dialogs.
inline constexpr int BUTTON_OK = 1;
inline constexpr int BUTTON_CANCEL = 2;
// The id of a control that no handler addresses.
inline constexpr int CONTROL_NO_ID = -1;

enum ControlKind {
  CONTROL_PUSH_BUTTON,
  CONTROL_DEFAULT_BUTTON,
  CONTROL_EDIT,          // bordered, scrolls horizontally
  CONTROL_LABEL,         // static text, left aligned
  CONTROL_CENTRED_LABEL, // static text, centred
  CONTROL_PROGRESS_BAR,  // bordered
  CONTROL_ICON,          // the application icon
  CONTROL_CHOICE,        // a drop-down list to pick one text from
  CONTROL_CHECKBOX,      // on or off, its text beside it
};

// One control of a template; position and size in dialog units.
struct ControlTemplate {
  int id;
  ControlKind kind;
  std::u16string_view text;
  int x, y, width, height;
  bool tabStop;
  bool visible;
};

// A dialog template: caption, client size in dialog units, font size in
// points, and the controls in template (and tab) order.
struct DialogTemplate {
  int id;
  std::u16string_view caption;
  int width, height;
  int fontSize;
  std::span<const ControlTemplate> controls;
};

extern const DialogTemplate MAIN_DIALOG;   // IDD_QUANDEL_DIALOG, "Tarnwick"
extern const DialogTemplate TIP_DIALOG;    // IDD_TIP, "Tip"
extern const DialogTemplate ABOUT_DIALOG;  // IDD_ABOUTBOX, "About Tarnwick"

// The control of `id` in `dialog`, or nullptr.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id);

// String IDS_ABOUTBOX: the About item of the window menu.
inline constexpr std::u16string_view ABOUT_MENU_TEXT = u"&About Tarnwick...";
// The item beside it that opens the Options window.
inline constexpr std::u16string_view OPTIONS_MENU_TEXT = u"&Options...";
// The filter of the Browse file dialog: one entry, all files.
inline constexpr std::u16string_view BROWSE_FILTER = u"所有文件(*.*)|*.*||";
inline constexpr std::u16string_view ERROR_CAPTION = u"Error";
inline constexpr std::u16string_view TIP_TEXT = u"Convert finished!";

// The main dialog's controls and boxes, as the logic sees them.
class DialogView {
 public:
  virtual ~DialogView() = default;
  // Enables or disables the path field, Convert and Browse together.
  virtual void EnableInputs(bool enabled) = 0;
  virtual void SetProgressRange(int lower, int upper) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void ShowProgress(bool shown) = 0;
  // The Tip dialog, modal; returns when OK or Cancel closed it.
  virtual void ShowTip() = 0;
  // A modal message box owned by the main dialog, OK button only, no icon.
  virtual void ShowError(const std::u16string& text, std::u16string_view caption) = 0;
};

// Forwards a job's notifications to a sink that may go away first (the
// dialog closing while the job's thread still runs): after Detach nothing
// more is forwarded. Keeps the job's message (JobResult::message) for the
// dialog's thread, which takes it when it handles STATUS_FINISHED.
class DetachableSink : public ConversionStatusSink {
 public:
  explicit DetachableSink(ConversionStatusSink* target) : target_(target) {}
  void Post(std::int32_t kind, std::int32_t value) override;
  void Finish(const JobResult& result) override;
  void Detach();
  // The message of the job that finished last, once; empty when it had none.
  std::string TakeMessage();

 private:
  platform::Mutex mutex_;
  ConversionStatusSink* target_;
  std::string message_;
};

// The stop of the dialog's jobs: shared with the job's thread, which may
// outlive the dialog.
using SharedJobStop = std::shared_ptr<JobStopFlag>;

// The request of a job started from the dialog: `input` into `outputFolder`
// (empty: the current directory) with the dialog's options, its messages
// naming the options as the dialog's controls, stopped by `stop`; its
// diagnostics go to standard output.
JobRequest DialogJobRequest(const std::string& input, const std::string& outputFolder,
                            const options::OptionValues& values, const SharedJobStop& stop);

// The Convert step: makes `path` (the path field's text in the system's
// narrow encoding) absolute against the current directory and runs it as a
// job of its own on a new thread, writing into the current directory, its
// notifications and message to `sink`. Does nothing while a job started here
// is pending or running (a double click starts one job). A thread that cannot
// be started shows RC_MALLOC_FAILED's text in the error box and leaves the
// controls enabled. Disabling the controls waits for STATUS_STARTED.
void OnConvert(DialogView& view, const std::string& path, const std::shared_ptr<DetachableSink>& sink);

// How OnConvert starts its thread: platform::StartDetachedThread, or a
// stand-in for a test (nullptr restores the real one).
using JobThreadStarter = void (*)(std::function<void()> body);
void SetJobThreadStarter(JobThreadStarter starter);
// The same, with the export options of the job (none: the classic output).
void OnConvert(DialogView& view, const std::string& path, const options::OptionValues& values,
               const std::shared_ptr<DetachableSink>& sink);

// Turns one status notification of the job that posts through `job` into
// control changes; STATUS_FINISHED shows the result with the job's message.
// Returns 0.
std::int32_t OnConvertStatus(DialogView& view, DetachableSink& job, std::int32_t kind, std::int32_t value);

// The last step of a job: the Tip dialog for RC_OK, else a box captioned
// "Error" with the code's text and, under it, the job's message.
void ShowConversionResult(DialogView& view, ResultCode code, const std::string& message = {});

// The error box's text: the code's text, and the message (UTF-8) on the line
// under it when there is one.
std::u16string ErrorText(ResultCode code, const std::string& message);

// Runs `body` on a new thread (started as OnConvert starts its own), counted
// among RunningJobs until it returns; `stop` (when given) is the job's, set
// by StopRunningJobs. False when no thread could be had.
bool StartTrackedJob(std::function<void()> body, SharedJobStop stop = nullptr);

// Jobs started by OnConvert or StartTrackedJob that have not yet returned. A front end that ends
// the process while one runs must not run the static destructors under it.
int RunningJobs();

// How long a closing dialog waits for its job: far more than the write of a
// piece takes; a disk that hangs longer is not waited for.
inline constexpr int kJobStopWaitMilliseconds = 5000;

// The dialog is closing: sets the stops of the running jobs, which stop after
// their current write (base/job_stop.h), and waits for them up to
// `waitMilliseconds`; true when none runs any more.
bool StopRunningJobs(int waitMilliseconds);

}  // namespace dialog
