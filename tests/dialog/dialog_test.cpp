// The dialog end to end, on a real X display: clicks and keys go through the
// X server (wxUIActionSimulator); the file dialog and the message box are
// answered by a modal hook, the Tip and About dialogs are shown for real and
// closed with their own buttons; an event filter records the dialog's state
// as each status notification of a job arrives.
//
// The scenario runs on a thread of its own and touches the widgets only
// through calls queued to the dialog's thread, so it keeps working while a
// modal box runs its own loop.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "app/dialog_logic.h"
#include "app/options_window_logic.h"
#include "app/wx/quandel_app.h"
#include "app/wx/options_window.h"
#include "app/wx/quandel_dlg.h"
#include "app/wx/template_layout.h"
#include "app/wx/tip_dlg.h"
#include "samples.h"

namespace fs = std::filesystem;

namespace {

constexpr auto WAIT_LIMIT = std::chrono::seconds(20);

std::atomic<int> g_failures{0};
std::atomic<int> g_sessionsEnded{0};
// The test's folder, removed also when the test gives up.
fs::path g_root;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok    " : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

[[noreturn]] void GiveUp(const std::string& what) {
  std::printf("FAILED %s (giving up)\n", what.c_str());
  std::fflush(stdout);
  std::error_code ignored;
  fs::remove_all(g_root, ignored);
  std::_Exit(EXIT_FAILURE);
}

// Runs `work` on the dialog's thread and returns its result.
template <class Work>
auto OnGui(Work work) -> decltype(work()) {
  using Result = decltype(work());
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

// Queues an action (a click, a key) without waiting for it: it may open a
// modal box whose loop returns only when the box closes.
void Act(std::function<void()> action) { wxTheApp->CallAfter(std::move(action)); }

void WaitFor(const std::string& what, std::function<bool()> condition) {
  const auto limit = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (!OnGui(condition)) {
    if (std::chrono::steady_clock::now() > limit) GiveUp("waiting for " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// --- The dialog's thread only, from here to the scenario -----------------

CQuandelDlg* MainDialog() {
  auto* dlg = dynamic_cast<CQuandelDlg*>(wxTheApp->GetTopWindow());
  return dlg != nullptr && dlg->IsModal() ? dlg : nullptr;
}

struct Snapshot {
  bool pathEnabled = false, convertEnabled = false, browseEnabled = false;
  bool barShown = false;
  int barRange = -1, barValue = -1;
  bool AllEnabled() const { return pathEnabled && convertEnabled && browseEnabled; }
  bool NoneEnabled() const { return !pathEnabled && !convertEnabled && !browseEnabled; }
};

Snapshot Take(const CQuandelDlg& dlg) {
  return {dlg.m_editPath->IsEnabled(), dlg.m_btnConvert->IsEnabled(), dlg.m_btnBrowse->IsEnabled(),
          dlg.m_progress->IsShown(),   dlg.m_progress->GetRange(),    dlg.m_progress->GetValue()};
}

// A status notification, with the dialog's state just before it is handled.
struct Arrival {
  int kind;
  long value;
  Snapshot before;
};

struct Observations {
  std::vector<Arrival> arrivals;
  int menusOpened = 0;
};
Observations g_seen;

class StatusFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MENU_OPEN) ++g_seen.menusOpened;
    if (auto* status = dynamic_cast<wxThreadEvent*>(&event)) {
      if (CQuandelDlg* dlg = MainDialog()) g_seen.arrivals.push_back({status->GetInt(), status->GetExtraLong(), Take(*dlg)});
    }
    return Event_Skip;
  }
};

// A modal box as it opened.
struct ModalSeen {
  wxString className, title, message, wildcard;
  long style = 0;
  Snapshot mainState;
};

// Answers the file dialog and the message box without showing them (the GTK
// file chooser races its own completion when typed into); lets every other
// modal dialog run for real.
class ModalWatcher : public wxModalDialogHook {
 public:
  std::vector<ModalSeen> boxes, fileDialogs, shown;
  std::deque<wxString> fileAnswers;  // an empty answer cancels

  int Enter(wxDialog* dialog) override {
    ModalSeen seen{dialog->GetClassInfo()->GetClassName(), dialog->GetTitle(), {}, {}, 0, {}};
    if (CQuandelDlg* dlg = MainDialog()) seen.mainState = Take(*dlg);
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      seen.message = box->GetMessage();
      seen.style = box->GetMessageDialogStyle();
      boxes.push_back(seen);
      return wxID_OK;
    }
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
      seen.wildcard = files->GetWildcard();
      fileDialogs.push_back(seen);
      const wxString answer = fileAnswers.empty() ? wxString() : fileAnswers.front();
      if (!fileAnswers.empty()) fileAnswers.pop_front();
      if (answer.empty()) return wxID_CANCEL;
      files->SetPath(answer);
      return wxID_OK;
    }
    shown.push_back(seen);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};
ModalWatcher* g_modals = nullptr;

// The shown modal dialog titled `title`, or nullptr.
wxDialog* OpenModal(const wxString& title) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal() && dialog->IsShownOnScreen() && dialog->GetTitle() == title) {
      return dialog;
    }
  }
  return nullptr;
}

wxPoint CentreOnScreen(const wxWindow* window) { 
  const wxRect rect = window->GetScreenRect();
  return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

void Click(const wxWindow* window, int button = wxMOUSE_BTN_LEFT) {
  wxUIActionSimulator input;
  input.MouseMove(CentreOnScreen(window));
  input.MouseClick(button);
}

// Keyboard focus follows the pointer on a display without a window manager.
void Key(const wxWindow* over, int key) {
  wxUIActionSimulator input;
  input.MouseMove(CentreOnScreen(over));
  input.Char(key);
}

wxString Text(const wxWindow* window) { return window->GetLabel(); }

// --- The scenario -------------------------------------------------------

struct Paths {
  fs::path start, inputs, capture, settings;
};

void CheckLayout() {
  OnGui([] {
    CQuandelDlg& dlg = *MainDialog();
    Check(dlg.GetTitle() == "Tarnwick", "the main dialog is titled Tarnwick");
    Check(dlg.GetClientSize() == dlg.ConvertDialogToPixels(wxSize(217, 84)), "its client area is 217 x 84 dialog units");
    bool placed = true;
    for (const dialog::ControlTemplate& control : dialog::MAIN_DIALOG.controls) {
      if (control.id == dialog::CONTROL_NO_ID) continue;
      const wxWindow* window = dlg.FindWindow(control.id);
      placed = placed && window != nullptr &&
               window->GetPosition() == dlg.ConvertDialogToPixels(wxPoint(control.x, control.y));
    }
    Check(placed, "every control sits at its template position");
    Check(Text(dlg.m_btnBrowse) == "Browse" && Text(dlg.m_btnConvert) == "Convert", "the buttons read Browse and Convert");
    const Snapshot state = Take(dlg);
    Check(state.AllEnabled() && !state.barShown, "opened Idle: controls enabled, progress bar hidden");
    Check(dlg.m_editPath->AcceptsFocusFromKeyboard() && dlg.m_btnConvert->AcceptsFocusFromKeyboard() &&
              !dlg.m_btnBrowse->AcceptsFocusFromKeyboard(),
          "Tab reaches the path field and Convert only");
    Check(dlg.GetIcons().GetIconCount() > 0, "the window carries the application icon");
  });
}

void BrowseThenCancel() {
  OnGui([] {
    MainDialog()->m_editPath->ChangeValue("keep this text");
    g_modals->fileAnswers.push_back("");
  });
  Act([] { Click(MainDialog()->m_btnBrowse); });
  WaitFor("the file dialog", [] { return g_modals->fileDialogs.size() == 1; });
  OnGui([] {
    Check(MainDialog()->m_editPath->GetValue() == "keep this text", "Browse then Cancel keeps the path field's text");
    Check(g_modals->fileDialogs[0].wildcard == wxString::FromUTF8("所有文件(*.*)|*"),
          "the file dialog offers one filter, all files");
  });
}

void ConvertEmptyPath() {
  OnGui([] {
    MainDialog()->m_editPath->ChangeValue("");
    g_seen.arrivals.clear();
  });
  Act([] { Click(MainDialog()->m_btnConvert); });
  WaitFor("the error box", [] { return g_modals->boxes.size() == 1; });
  OnGui([] {
    const ModalSeen& box = g_modals->boxes[0];
    Check(box.title == "Error" && box.message == "Failed to open binary file.",
          "an empty path ends in \"Failed to open binary file.\" captioned \"Error\"");
    Check((box.style & wxICON_MASK) == wxICON_NONE && (box.style & (wxCANCEL | wxYES_NO)) == 0,
          "the box has an OK button only and no icon");
    Check(box.mainState.AllEnabled() && !box.mainState.barShown, "the controls are enabled again before the box");
    const std::vector<Arrival>& arrivals = g_seen.arrivals;
    Check(arrivals.size() == 2 && arrivals[0].kind == STATUS_STARTED && arrivals[1].kind == STATUS_FINISHED &&
              arrivals[1].value == RC_OPEN_FAILED,
          "the job posted STARTED, then FINISHED with 4");
    Check(arrivals.size() == 2 && arrivals[1].before.NoneEnabled() && arrivals[1].before.barShown,
          "between them the three controls were disabled and the bar shown");
  });
}

void BrowseToCapture(const Paths& paths) {
  OnGui([&paths] { g_modals->fileAnswers.push_back(wxString(paths.capture.string())); });
  Act([] { Click(MainDialog()->m_btnBrowse); });
  WaitFor("the chosen path", [] { return !MainDialog()->m_editPath->GetValue().empty(); });
  OnGui([&paths] {
    Check(MainDialog()->m_editPath->GetValue() == wxString(paths.capture.string()),
          "Browse puts the chosen file's full path into the path field");
  });
  Check(fs::equivalent(fs::current_path(), paths.inputs), "Browse makes the file's folder the current directory");
}

// Converts the capture in the path field and closes the Tip with `button`.
void ConvertCapture(int button, const std::string& buttonName) {
  OnGui([] { g_seen.arrivals.clear(); });
  Act([] { Click(MainDialog()->m_btnConvert); });
  WaitFor("the Tip dialog", [] { return OpenModal("Tip") != nullptr; });
  OnGui([] {
    const auto* tip = dynamic_cast<CTipDlg*>(OpenModal("Tip"));
    Check(tip != nullptr && tip->m_textTip->GetLabel() == "Convert finished!", "the Tip dialog says Convert finished!");
    Check(g_modals->shown.back().className == "CTipDlg", "the Tip dialog's run-time class is CTipDlg");
    Check(g_modals->shown.back().mainState.AllEnabled() && !g_modals->shown.back().mainState.barShown,
          "the controls are enabled and the bar hidden before the Tip");
    const std::vector<Arrival>& arrivals = g_seen.arrivals;
    bool ordered = arrivals.size() >= 3 && arrivals.front().kind == STATUS_STARTED &&
                   arrivals.back().kind == STATUS_FINISHED && arrivals.back().value == RC_OK;
    Check(ordered, "the job posted STARTED, progress, then FINISHED with 0");
    // The bar starts at 0 and shows each percent until the next arrives.
    bool following = ordered && arrivals[1].before.barValue == 0;
    int progressSeen = 0;
    for (std::size_t i = 1; ordered && i < arrivals.size(); ++i) {
      const Snapshot& s = arrivals[i].before;
      following = following && s.NoneEnabled() && s.barShown && s.barRange == 100;
      if (i >= 2) following = following && s.barValue == arrivals[i - 1].value;
      if (arrivals[i].kind == STATUS_PROGRESS) ++progressSeen;
    }
    Check(following, "while converting the controls were disabled and the bar (0..100, from 0) followed each percent");
    Check(progressSeen >= 2, "the job reported progress");
  });
  Act([button] { Click(OpenModal("Tip")->FindWindow(button)); });
  WaitFor("the Tip to close", [] { return OpenModal("Tip") == nullptr; });
  Check(true, "the Tip's " + buttonName + " closes it");
}

void CheckOutputs(const Paths& paths) {
  for (const char* suffix : {"_Analog_Trace.csv", "_Digital_Trace.csv", "_Math_Trace.csv"}) {
    const fs::path output = paths.inputs / (std::string("run1") + suffix);
    std::ifstream in(output);
    std::string first;
    std::getline(in, first);
    Check(first.rfind("Record Length", 0) == 0, "run1" + std::string(suffix) + " was written beside the input");
  }
}

// A right click on the dialog, and the wait for its menu.
void OpenContextMenu() {
  OnGui([] { g_seen.menusOpened = 0; });
  Act([] {
    CQuandelDlg* dlg = MainDialog();
    wxUIActionSimulator input;
    input.MouseMove(dlg->ClientToScreen(dlg->ConvertDialogToPixels(wxPoint(8, 40))));
    input.MouseClick(wxMOUSE_BTN_RIGHT);
  });
  WaitFor("the context menu", [] { return g_seen.menusOpened > 0; });
}

void OpenAboutWith(const std::string& how, const std::function<void()>& open) {
  const std::size_t before = OnGui([] { return g_modals->shown.size(); });
  Act(open);
  WaitFor("the About box", [] { return OpenModal("About Tarnwick") != nullptr; });
  OnGui([&how, before] {
    wxDialog* about = OpenModal("About Tarnwick");
    bool version = false, icon = false;
    for (const wxWindow* child : about->GetChildren()) {
      if (const auto* label = dynamic_cast<const wxStaticText*>(child)) version |= label->GetLabel() == "Tarnwick, Version 3.5.0";
      if (const auto* bitmap = dynamic_cast<const wxStaticBitmap*>(child)) icon |= bitmap->GetBitmap().IsOk();
    }
    Check(g_modals->shown.size() == before + 1, how + " opens the About box");
    Check(version && icon && about->GetIcons().GetIconCount() > 0,
          "the About box shows the icon and \"Tarnwick, Version 3.5.0\"");
  });
  Act([] { Click(OpenModal("About Tarnwick")->FindWindow(wxID_OK)); });
  WaitFor("the About box to close", [] { return OpenModal("About Tarnwick") == nullptr; });
}

void OpenAboutBoth() {
  OpenAboutWith("F1", [] { Key(MainDialog()->m_editPath, WXK_F1); });
  OpenContextMenu();
  OpenAboutWith("The context menu's \"&About Tarnwick...\"", [] {
    wxUIActionSimulator input;
    input.Char(WXK_DOWN);
    input.Char(WXK_RETURN);
  });
}

// --- The Options window ---------------------------------------------------

template <class Control>
Control* OptionControl(std::string_view name) {
  for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
    if (row.tableEntry->name == name) return dynamic_cast<Control*>(OpenModal("Options")->FindWindow(row.controlId));
  }
  return nullptr;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window as it opens: a row per option of the table, showing the values
// of the settings file the test started with: the refused ones ("format=xlsx",
// "excel=yes") are the defaults again, and so is "delimiter=;", which has no
// meaning for the classic files that are left.
void CheckOptionsWindow() {
  OnGui([] {
    wxDialog* window = OpenModal("Options");
    bool rows = true;
    for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
      const wxWindow* control = window->FindWindow(row.controlId);
      const wxString help = wxString::FromUTF8(row.tableEntry->help.data(), row.tableEntry->help.size());
      bool kind = false;
      switch (row.tableEntry->kind) {
        case options::OptionKind::Choice: {
          const auto* choice = dynamic_cast<const wxChoice*>(control);
          kind = choice != nullptr && choice->GetCount() == row.tableEntry->choices.size();
          break;
        }
        case options::OptionKind::Text: kind = dynamic_cast<const wxTextCtrl*>(control) != nullptr; break;
        case options::OptionKind::Flag: kind = dynamic_cast<const wxCheckBox*>(control) != nullptr; break;
      }
      rows = rows && kind && control->GetToolTipText() == help;
      if (!rows) Check(false, "the control of " + std::string(row.tableEntry->name) + " is of its kind with its help");
    }
    Check(rows, "the Options window has a control per option, of its kind, its help as tooltip");
    Check(OptionControl<wxChoice>("format")->GetStringSelection() == "classic" &&
              OptionControl<wxChoice>("delimiter")->GetStringSelection() == "," &&
              !OptionControl<wxCheckBox>("excel")->GetValue(),
          "it shows the defaults for the refused format and flag, and for the delimiter without a csv format");
  });
}

void ClickOptionsOk() { Act([] { Click(OpenModal("Options")->FindWindow(wxID_OK)); }); }

// F2 opens the window; csv with a decimal comma and a comma delimiter is
// refused with the message naming the option; with ";" OK keeps and stores
// the choices; the next conversion hands them to the job, which writes csv.
void ChooseCsvInOptions(const Paths& paths) {
  Act([] { Key(MainDialog()->m_editPath, WXK_F2); });
  WaitFor("the Options window", [] { return OpenModal("Options") != nullptr; });
  CheckOptionsWindow();
  const std::size_t boxes = OnGui([] {
    OptionControl<wxChoice>("format")->SetStringSelection("csv");
    OptionControl<wxChoice>("delimiter")->SetStringSelection(",");
    OptionControl<wxChoice>("decimal")->SetStringSelection(",");
    return g_modals->boxes.size();
  });
  ClickOptionsOk();
  WaitFor("the refusal", [boxes] { return g_modals->boxes.size() == boxes + 1; });
  OnGui([] {
    const ModalSeen& box = g_modals->boxes.back();
    Check(box.title == "Error" && box.message.StartsWith("Decimal mark , needs another delimiter"),
          "OK refuses a decimal comma with a comma delimiter and says why");
    Check(OpenModal("Options") != nullptr, "the Options window stays open after the refusal");
    OptionControl<wxChoice>("delimiter")->SetStringSelection(";");
  });
  ClickOptionsOk();
  WaitFor("the Options window to close", [] { return OpenModal("Options") == nullptr; });
  const std::string stored = FileText(paths.settings);
  Check(stored.find("format=csv") != std::string::npos && stored.find("decimal=,") != std::string::npos &&
            stored.find("delimiter=;") != std::string::npos && stored.find("excel") == std::string::npos,
        "OK stores the choices in the settings file, nothing for options at their default");

  // The context menu's second item opens the window again, with the choices.
  OpenContextMenu();
  Act([] {
    wxUIActionSimulator input;
    input.Char(WXK_DOWN);
    input.Char(WXK_DOWN);
    input.Char(WXK_RETURN);
  });
  WaitFor("the Options window", [] { return OpenModal("Options") != nullptr; });
  OnGui([] {
    Check(OptionControl<wxChoice>("format")->GetStringSelection() == "csv",
          "the context menu's \"&Options...\" opens the window with the kept choices");
  });
  Act([] { Click(OpenModal("Options")->FindWindow(wxID_CANCEL)); });
  WaitFor("the Options window to close", [] { return OpenModal("Options") == nullptr; });

  ConvertCapture(wxID_OK, "OK");
  // The file written shows the chosen options reached the job.
  std::ifstream csv(paths.inputs / "run1_analog.csv");
  std::string header, row;
  std::getline(csv, header);
  std::getline(csv, row);
  Check(header.rfind("Time (s);CH1 (V)", 0) == 0 && row.find(',') != std::string::npos && row.find('.') == std::string::npos,
        "the conversion wrote run1_analog.csv with ; between the columns and a decimal comma");

  // Convert again: the file is there now, and the Error box says why under
  // the code's text, naming the Options control that replaces it.
  static std::size_t boxesBefore = 0;
  OnGui([] { boxesBefore = g_modals->boxes.size(); });
  Act([] { Click(MainDialog()->m_btnConvert); });
  WaitFor("the error box of an existing output", [] { return g_modals->boxes.size() == boxesBefore + 1; });
  OnGui([] {
    const ModalSeen& box = g_modals->boxes.back();
    Check(box.title == "Error" && box.message.StartsWith("Failed to write output file.\n") &&
              box.message.EndsWith("run1_analog.csv exists already: tick Replace existing files in Options to replace it"),
          "an existing output's Error box gives the code's text and, under it, \"tick Replace existing files\"");
  });
}

void WaitForSessionEnd(int session, const std::string& how) {
  // Polled here, not on the dialog's thread: after the last session that
  // thread only waits for this one.
  const auto limit = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (g_sessionsEnded.load() != session) {
    if (std::chrono::steady_clock::now() > limit) GiveUp("waiting for the dialog to close");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Check(true, how + " closes the dialog");
}

void RunScenario(const Paths& paths) {
  WaitFor("the main dialog", [] { return MainDialog() != nullptr && MainDialog()->IsShownOnScreen(); });
  CheckLayout();
  BrowseThenCancel();
  ConvertEmptyPath();
  BrowseToCapture(paths);
  ConvertCapture(wxID_OK, "OK");
  CheckOutputs(paths);
  ConvertCapture(wxID_CANCEL, "Cancel");
  ChooseCsvInOptions(paths);
  OpenAboutBoth();
  Act([] {
    wxUIActionSimulator input;
    Click(MainDialog()->m_editPath);
    input.Char(WXK_RETURN);
  });
  WaitForSessionEnd(1, "Enter in the path field");

  WaitFor("the main dialog", [] { return MainDialog() != nullptr && MainDialog()->IsShownOnScreen(); });
  Act([] { Key(MainDialog()->m_editPath, WXK_ESCAPE); });
  WaitForSessionEnd(2, "Esc");

  WaitFor("the main dialog", [] { return MainDialog() != nullptr && MainDialog()->IsShownOnScreen(); });
  OnGui([] { MainDialog()->Close(); });
  WaitForSessionEnd(3, "The window's close button");
}

class DialogTestApp : public CQuandelApp {
 public:
  explicit DialogTestApp(Paths paths) : paths_(std::move(paths)) {}

  int OnRun() override {
    ModalWatcher modals;
    modals.Register();
    g_modals = &modals;
    StatusFilter filter;
    wxEvtHandler::AddFilter(&filter);
    std::thread scenario([this] { RunScenario(paths_); });
    for (int session = 0; session < 3; ++session) {
      InitInstance();
      ++g_sessionsEnded;
    }
    scenario.join();
    wxEvtHandler::RemoveFilter(&filter);
    g_modals = nullptr;
    return g_failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  }

 private:
  Paths paths_;
};

}  // namespace

int main(int argc, char** argv) {
  Paths paths;
  g_root = fs::temp_directory_path() / ("tarnwick-dialog-test-" + std::to_string(getpid()));
  const fs::path& root = g_root;
  fs::remove_all(root);
  paths.start = root / "start";
  paths.inputs = root / "inputs";
  paths.capture = paths.inputs / "run1.bin";
  // The dialog's settings live in the test's folder. The file starts with a
  // stored choice and two values the table refuses.
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  paths.settings = root / "config" / "tarnwick" / "tarnwick.conf";
  fs::create_directories(paths.settings.parent_path());
  std::ofstream(paths.settings) << "[options]\nformat=xlsx\ndelimiter=;\nexcel=yes\n";
  fs::create_directories(paths.start);
  fs::create_directories(paths.inputs);
  const Bytes capture = LegacyCaptureBytes(DemoLegacyCapture(200000));
  std::ofstream(paths.capture, std::ios::binary)
      .write(reinterpret_cast<const char*>(capture.data()), static_cast<std::streamsize>(capture.size()));
  fs::current_path(paths.start);

  wxApp::SetInstance(new DialogTestApp(paths));
  const int status = wxEntry(argc, argv);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(root);
  std::printf("%s\n", status == EXIT_SUCCESS ? "dialog test passed" : "dialog test FAILED");
  return status;
}
