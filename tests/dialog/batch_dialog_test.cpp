// The dialog with several files, on a real X display: the chooser offers a
// multiple choice, drops of files and of a folder (the toolkit's drop
// synthesised through the dialog's drop target), the title while a batch
// runs, the summary with one failing file, and Esc in the middle of a long
// batch.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/wx/batch_ui.h"
#include "app/wx/config_store.h"
#include "app/wx/preview_window.h"
#include "app/wx/quandel_app.h"
#include "app/wx/quandel_dlg.h"
#include "samples.h"

namespace fs = std::filesystem;

namespace {

// Bounds each single wait, not the whole run: one answer from the dialog's thread, one WaitFor,
// one session end. Running past it ends the process through GiveUp.
constexpr auto WAIT_LIMIT = std::chrono::seconds(60);
// Atomic because Check runs on the scenario's thread and also, inside OnGui calls, on the dialog's
// thread.
std::atomic<int> g_failures{0};
std::atomic<int> g_sessionsEnded{0};
fs::path g_root;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok    " : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// Leaves with _Exit, which runs no destructors and joins no thread: the dialog may still sit in a
// modal loop, and an orderly exit could hang on it. The error_code overload keeps a failed removal
// from throwing.
[[noreturn]] void GiveUp(const std::string& what) {
  std::printf("FAILED %s (giving up)\n", what.c_str());
  std::fflush(stdout);
  std::error_code ignored;
  fs::remove_all(g_root, ignored);
  std::_Exit(EXIT_FAILURE);
}

// Runs `work` on the dialog's thread and blocks until its result is back, so callers may capture
// locals by reference. Call it from the scenario's thread only: on the dialog's thread it would
// wait for a call that this same thread has yet to run.
template <class Work>
auto OnGui(Work work) -> decltype(work()) {
  using Result = decltype(work());
  // Shared because the queued functor must be copyable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promise->get_future();
  wxTheApp->CallAfter([promise, work] {
    if constexpr (std::is_void_v<Result>) {
      work();
      promise->set_value();
    } else {
      promise->set_value(work());
    }
  });
  if (future.wait_for(WAIT_LIMIT) != std::future_status::ready) GiveUp("the dialog's thread did not answer");
  return future.get();
}

// Queues `action` and returns at once, for clicks and keys that may open a modal box. The caller
// does not wait for it, so the action must not hold references to the caller's locals.
void Act(std::function<void()> action) { wxTheApp->CallAfter(std::move(action)); }

// Asks `condition` on the dialog's thread, so it may touch widgets, and keeps working while a
// modal box runs its own loop. The time limit is looked at only after a false answer, so the
// condition is tried at least once.
void WaitFor(const std::string& what, std::function<bool()> condition) {
  const auto limit = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (!OnGui(condition)) {
    if (std::chrono::steady_clock::now() > limit) GiveUp("waiting for " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Null between two sessions, when no dialog is modal. The steps use the result unchecked, which
// holds because RunScenario and RememberedAfterRestart first wait for it to be non-null and shown.
CQuandelDlg* MainDialog() {
  auto* dlg = dynamic_cast<CQuandelDlg*>(wxTheApp->GetTopWindow());
  return dlg != nullptr && dlg->IsModal() ? dlg : nullptr;
}

// Null until the box is both modal and on screen, and null again once it has closed; the waits for
// a box to open and to close rely on these two answers.
wxDialog* OpenModal(const wxString& title) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal() && dialog->IsShownOnScreen() && dialog->GetTitle() == title) {
      return dialog;
    }
  }
  return nullptr;
}

const wxString SUMMARY_TITLE = wxString::FromUTF8(BatchSummaryDlg::TITLE);

// Sends real pointer input to the middle of the window: a button at x 100 and 80 wide is clicked
// at x 140. The dialog handles the click later, from its event loop, so callers wait for its
// effect.
void Click(const wxWindow* window) {
  const wxRect rect = window->GetScreenRect();
  wxUIActionSimulator input;
  input.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
  input.MouseClick();
}

// The titles of the main dialog as each batch job started, and the batch
// notifications seen.
struct Seen {
  std::vector<wxString> titlesAtStart;
  int finished = 0;
  int progress = 0;
};
// Emptied before each Convert, so the counts and titles belong to one batch.
Seen g_seen;

class BatchFilter : public wxEventFilter {
 public:
  // Sees each event before its handlers do and passes every one on with Event_Skip. A title is
  // therefore taken before the dialog handles that file's STARTED, and must already name the file
  // by then.
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != EVT_BATCH_STATUS) return Event_Skip;
    const auto& status = static_cast<wxThreadEvent&>(event);
    if (status.GetInt() == STATUS_FINISHED) ++g_seen.finished;
    if (status.GetInt() == STATUS_PROGRESS) ++g_seen.progress;
    if (status.GetInt() == STATUS_STARTED && MainDialog() != nullptr) g_seen.titlesAtStart.push_back(MainDialog()->GetTitle());
    return Event_Skip;
  }
};

// Answers the chooser with `answer` and records its style.
class ChooserHook : public wxModalDialogHook {
 public:
  // 0 means that no chooser has been opened since the last reset; the waits for the chooser test
  // this.
  std::atomic<long> style{0};
  wxString directory;
  // wxID_NONE lets any other dialog run for real. Another value becomes ShowModal's result without
  // the dialog being shown. The waits on `style` run on this same thread, so they cannot see it
  // set before `directory` is.
  int Enter(wxDialog* dialog) override {
    auto* files = dynamic_cast<wxFileDialog*>(dialog);
    if (files == nullptr) return wxID_NONE;
    style = files->GetWindowStyle();
    directory = files->GetDirectory();
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};
ChooserHook* g_chooser = nullptr;

wxString FieldText() {
  return OnGui([] { return MainDialog()->m_editPath->GetValue(); });
}

// Calls the drop target directly, with no drag through the X server. The result is not looked at:
// a missing target or a refused drop shows only in what follows, such as the field's text.
void Drop(const std::vector<fs::path>& paths) {
  OnGui([paths] {
    wxArrayString names;
    for (const fs::path& path : paths) names.push_back(wxString::FromUTF8(path.string()));
    auto* target = dynamic_cast<wxFileDropTarget*>(MainDialog()->GetDropTarget());
    return target != nullptr && target->OnDropFiles(10, 10, names);
  });
}

struct Paths {
  fs::path three, twelve, longOnes;
};

void MultipleChoice(const Paths& paths) {
  // The chooser is answered by Cancel: GTK's chooser tells its selection only
  // once shown. What it hands over on OK goes to TakeInputs, driven here.
  Act([] { Click(MainDialog()->m_btnBrowse); });
  WaitFor("the chooser", [] { return g_chooser->style != 0; });
  Check((g_chooser->style & wxFD_MULTIPLE) != 0, "Browse opens the chooser for several files");
  OnGui([&] { MainDialog()->TakeInputs({(paths.three / "a.bin").string()}); });
  // The current folder belongs to the process, so it can be read from this thread. main starts the
  // run in g_root, so finding `three` here means TakeInputs changed it.
  Check(FieldText() == wxString::FromUTF8((paths.three / "a.bin").string()) &&
            fs::equivalent(fs::current_path(), paths.three),
        "one file chosen: its path in the field and its folder current, as before");
  OnGui([&] {
    std::vector<std::string> three;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) three.push_back((paths.three / name).string());
    MainDialog()->TakeInputs(three);
  });
  Check(FieldText() == wxString::FromUTF8(((paths.three / "a.bin").string() + " (+2 more)").c_str()),
        "three files chosen: the first and (+2 more)");
  wxString previewTitle;
  OnGui([&] {
    CPreviewWindow* preview = MainDialog()->OnPreview();
    previewTitle = preview->GetTitle();
    preview->Destroy();
  });
  Check(previewTitle == "Preview - a.bin", "Preview of three chosen files shows the first");
  OnGui([] { g_seen = {}; });
  Act([] { Click(MainDialog()->m_btnConvert); });
  // The summary marks the end of the batch; the output files and the count of finished jobs are
  // looked at only after it.
  WaitFor("the summary", [] { return OpenModal(SUMMARY_TITLE) != nullptr; });
  bool all = true;
  for (const char* name : {"a", "b", "c"}) all = all && fs::exists(paths.three / (std::string(name) + "_Analog_Trace.csv"));
  Check(all && g_seen.finished == 3, "Convert converts the three, each beside its input");
  Act([] { Click(OpenModal(SUMMARY_TITLE)->FindWindow(wxID_OK)); });
  // The next step clicks and drops on the main dialog, so the modal summary has to be gone first.
  WaitFor("the summary to close", [] { return OpenModal(SUMMARY_TITLE) == nullptr; });
}

void DropsAndSummary(const Paths& paths) {
  Drop({paths.three / "a.bin", paths.three / "b.bin"});
  Check(FieldText() == wxString::FromUTF8(((paths.three / "a.bin").string() + " (+1 more)").c_str()),
        "a drop of two files: the first and (+1 more)");
  Drop({paths.twelve});
  // The folder holds twelve captures and notes.txt: the first is named and 12 - 1 = 11 remain.
  Check(FieldText() == wxString::FromUTF8(((paths.twelve / "run1.bin").string() + " (+11 more)").c_str()),
        "a drop of a folder: its twelve captures, not its text file, run1.bin first");
  OnGui([] { g_seen = {}; });
  Act([] { Click(MainDialog()->m_btnConvert); });
  WaitFor("the summary", [] { return OpenModal(SUMMARY_TITLE) != nullptr; });
  OnGui([] {
    const auto& titles = g_seen.titlesAtStart;
    // Expects the files in number order: a plain text sort would give run1, run10, run11 and put
    // run11.bin third. The space after \x94 also ends the hex escape, which would otherwise take
    // in the digit 3.
    Check(titles.size() == 12 && titles[2] == wxString::FromUTF8("Tarnwick \xE2\x80\x94 3 of 12: run3.bin"),
          "while run3.bin converts the title reads \"Tarnwick — 3 of 12: run3.bin\"");
    wxDialog* summary = OpenModal(SUMMARY_TITLE);
    wxString text;
    for (wxWindow* child : summary->GetChildren()) {
      if (auto* field = dynamic_cast<wxTextCtrl*>(child)) text = field->GetValue();
    }
    // main overwrote run5.bin with a line of text, so one of the twelve fails and the batch still
    // goes on to the other seven.
    Check(text == "Converted: 11 of 12\nFailed: 1\n  run5.bin: Failed to read binary file.\n",
          "the summary: 11 of 12 converted, run5.bin failed and why");
    Check(summary->FindWindow(BatchSummaryDlg::ID_OPEN_FOLDER) != nullptr, "the summary offers to open the folder");
  });
  // Optional: the variable names the image file to write. The pause runs on this thread, leaving
  // the dialog's thread free to paint the summary before the grab.
  if (const char* shot = std::getenv("TARNWICK_SUMMARY_SHOT")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Check(std::system((std::string("import -window root ") + shot).c_str()) == 0, "screenshot of the summary");
  }
  Act([] { Click(OpenModal(SUMMARY_TITLE)->FindWindow(wxID_OK)); });
  WaitFor("the summary to close", [] { return OpenModal(SUMMARY_TITLE) == nullptr; });
  OnGui([] { Check(MainDialog()->GetTitle() == "Tarnwick", "afterwards the title is Tarnwick again"); });
}

// Order matters here: the pipe must exist before Convert, Esc comes only after the first bytes
// have arrived, and the reader is joined before its data is examined.
void CancelInTheMiddle(const Paths& paths) {
  // The first file's analog trace is a pipe read slowly, so that the first
  // file is still being written when Esc comes, however fast the machine.
  const fs::path pipe = paths.longOnes / "long1_Analog_Trace.csv";
  Check(::mkfifo(pipe.c_str(), 0600) == 0, "a pipe for the first file's analog trace");
  std::atomic<bool> escSent{false};
  std::atomic<std::size_t> receivedBytes{0};
  std::string received;
  // Opening the pipe blocks until the conversion opens it for writing, and the loop ends when the
  // writer closes it. The thread uses this function's locals by reference, so it must be joined
  // before they go.
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);  // waits for the writer
    char buffer[4096];
    // A last chunk shorter than the buffer makes read() fail but still has to be kept: 5000 bytes
    // arrive as 4096, then 904 with a failed read, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      received.append(buffer, static_cast<std::size_t>(in.gcount()));
      receivedBytes = received.size();
      // Holds the writer to about 200 KB a second (4096 bytes each 20 ms) until Esc is on its way,
      // then reads at full speed.
      if (!escSent.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Drop({paths.longOnes});
  OnGui([] { g_seen = {}; });
  Act([] { Click(MainDialog()->m_btnConvert); });
  WaitFor("the first file's first write", [&] { return receivedBytes.load() > 0; });
  Act([] {
    CQuandelDlg* dlg = MainDialog();
    wxUIActionSimulator input;
    // The key goes to the window under the pointer when no window manager runs, so the pointer is
    // first put over the dialog.
    input.MouseMove(dlg->ClientToScreen(dlg->ConvertDialogToPixels(wxPoint(8, 40))));
    input.Char(WXK_ESCAPE);
  });
  escSent = true;
  WaitFor("the summary", [] { return OpenModal(SUMMARY_TITLE) != nullptr; });
  OnGui([] {
    wxString text;
    for (wxWindow* child : OpenModal(SUMMARY_TITLE)->GetChildren()) {
      if (auto* field = dynamic_cast<wxTextCtrl*>(child)) text = field->GetValue();
    }
    // Four files were dropped and the first was under way, which leaves three not started.
    Check(text.Contains("Not converted (cancelled): 3\n  long2.bin\n  long3.bin\n  long4.bin\n"),
          "Esc: the files not started are listed as not converted");
    if (!text.Contains("Not converted")) std::printf("%s", text.utf8_str().data());
    Check(MainDialog() != nullptr, "Esc during a batch asks nothing and leaves the dialog open");
  });
  bool untouched = true;
  for (const char* name : {"long2", "long3", "long4"}) {
    for (const char* suffix : {"_Analog_Trace.csv", "_Digital_Trace.csv", "_Math_Trace.csv"}) {
      untouched = untouched && !fs::exists(paths.longOnes / (std::string(name) + suffix));
    }
  }
  Check(untouched, "the files not started are untouched");
  // `received` belongs to the reader until this join; before it, only the atomic byte count is
  // read here.
  reader.join();
  // The size test comes first because size() - 2 would wrap around on a shorter text and compare()
  // would throw.
  Check(received.size() >= 2 && received.compare(received.size() - 2, 2, "\r\n") == 0,
        "the current file ends on a whole row");
  Act([] { Click(OpenModal(SUMMARY_TITLE)->FindWindow(wxID_OK)); });
  WaitFor("the summary to close", [] { return OpenModal(SUMMARY_TITLE) == nullptr; });
}

// Polls the counter directly instead of through OnGui: after the last session the dialog's thread
// waits in join() and answers no calls. An exact match is enough, since the next session ends only
// when the scenario closes it.
void WaitForSessionEnd(int session) {
  const auto limit = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (g_sessionsEnded.load() != session) {
    if (std::chrono::steady_clock::now() > limit) GiveUp("waiting for the dialog to close");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The folder of the last drop is kept on disk; the next run's Browse opens
// there.
void RememberedAfterRestart(const Paths& paths) {
  const ConfigStore onDisk;
  Check(onDisk.Read(dialog::FOLDERS_GROUP, dialog::LAST_FOLDER_KEY).value_or("") == paths.longOnes.string(),
        "the last folder used is kept in the settings file");
  WaitFor("the restarted dialog", [] { return MainDialog() != nullptr && MainDialog()->IsShownOnScreen(); });
  // The style from the first session is still stored; without this reset the wait below would pass
  // before the new chooser opens.
  OnGui([] { g_chooser->style = 0; });
  Act([] { Click(MainDialog()->m_btnBrowse); });
  WaitFor("the chooser", [] { return g_chooser->style != 0; });
  Check(OnGui([] { return g_chooser->directory; }) == wxString::FromUTF8(paths.longOnes.string()),
        "after a restart Browse opens in the last folder used");
}

// Runs on its own thread. It must close the dialog exactly as many times as OnRun opens it, here
// twice, or one of the two threads waits for the other.
void RunScenario(const Paths& paths) {
  WaitFor("the main dialog", [] { return MainDialog() != nullptr && MainDialog()->IsShownOnScreen(); });
  MultipleChoice(paths);
  DropsAndSummary(paths);
  CancelInTheMiddle(paths);
  OnGui([] { MainDialog()->Close(); });
  WaitForSessionEnd(1);
  RememberedAfterRestart(paths);
  OnGui([] { MainDialog()->Close(); });
  WaitForSessionEnd(2);
}

class BatchTestApp : public CQuandelApp {
 public:
  explicit BatchTestApp(Paths paths) : paths_(std::move(paths)) {}
  // The hook and the filter are in place before the scenario starts and outlive it, since it is
  // joined before they go out of scope. InitInstance returns when its dialog has closed, and the
  // counter then tells the scenario so.
  int OnRun() override {
    ChooserHook chooser;
    chooser.Register();
    g_chooser = &chooser;
    BatchFilter filter;
    wxEvtHandler::AddFilter(&filter);
    std::thread scenario([this] { RunScenario(paths_); });
    for (int session = 0; session < 2; ++session) {
      InitInstance();
      ++g_sessionsEnded;
    }
    scenario.join();
    wxEvtHandler::RemoveFilter(&filter);
    return g_failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  }

 private:
  Paths paths_;
};

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // The process id keeps runs at the same time apart; leftovers under the same name are cleared
  // first.
  g_root = fs::temp_directory_path() / ("tarnwick-batch-test-" + std::to_string(getpid()));
  fs::remove_all(g_root);
  Paths paths{g_root / "three", g_root / "twelve", g_root / "long"};
  for (const fs::path& folder : {paths.three, paths.twelve, paths.longOnes}) fs::create_directories(folder);
  const Bytes small = LegacyCaptureBytes(DemoLegacyCapture(2000));
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) WriteBytes(paths.three / name, small);
  for (int i = 1; i <= 12; ++i) WriteBytes(paths.twelve / ("run" + std::to_string(i) + ".bin"), small);
  // Has to follow the loop above: it replaces the valid run5.bin with 20 bytes of text.
  std::ofstream(paths.twelve / "run5.bin") << "not a capture at all";
  std::ofstream(paths.twelve / "notes.txt") << "no input";
  const Bytes large = LegacyCaptureBytes(DemoLegacyCapture(3000000));
  for (int i = 1; i <= 4; ++i) WriteBytes(paths.longOnes / ("long" + std::to_string(i) + ".bin"), large);
  fs::current_path(g_root);
  // Settings of the test's own.
  setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);

  // Must come before wxEntry, which then runs this application object and deletes it at the end.
  wxApp::SetInstance(new BatchTestApp(paths));
  const int status = wxEntry(argc, argv);
  // The dialog may have made a folder under g_root the current one, so the process steps out
  // before the tree is removed.
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(g_root);
  std::printf("%s\n", status == EXIT_SUCCESS ? "batch dialog test passed" : "batch dialog test FAILED");
  return status;
}
