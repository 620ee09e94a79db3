#include "app/wx/quandel_dlg.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/wx/about_dlg.h"
#include "app/wx/options_window.h"
#include "app/wx/preview_window.h"
#include "app/wx/template_layout.h"
#include "app/wx/tip_dlg.h"

namespace {

// A status notification on its way from a job's thread to the dialog's.
wxDEFINE_EVENT(EVT_CONVERT_STATUS, wxThreadEvent);

// The file dialog's filter in wx form: without the closing "||", and with
// "*.*" read as every file, as it is on Windows (GTK matches it only against
// names that contain a dot).
wxString BrowseWildcard() {
  wxString filter = ToWx(dialog::BROWSE_FILTER);
  while (filter.EndsWith("|")) filter.RemoveLast();
  wxString wildcard;
  wxArrayString parts = wxSplit(filter, '|', '\0');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i % 2 == 1 && parts[i] == "*.*") parts[i] = "*";
    wildcard += (i == 0 ? "" : "|") + parts[i];
  }
  return wildcard;
}

}  // namespace

CQuandelDlg::CQuandelDlg(wxWindow* parent) : m_hIcon(ApplicationIcons()) {
  CreateFromTemplate(*this, parent, dialog::MAIN_DIALOG);
  DoDataExchange();
  m_btnBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  m_btnConvert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConvert(); });
  // Enter in the path field ends the dialog, as its OK would.
  m_editPath->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    if (IsModal()) EndModal(wxID_OK);
  });
  Bind(EVT_CONVERT_STATUS, [this](wxThreadEvent& event) {
    OnConvertStatus(event.GetInt(), static_cast<std::int32_t>(event.GetExtraLong()));
  });
  Bind(EVT_BATCH_STATUS, [this](wxThreadEvent& event) {
    OnBatchStatus(event.GetInt(), static_cast<std::int32_t>(event.GetExtraLong()));
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (BatchRunning() && event.CanVeto()) {
      CancelBatch();
      event.Veto();
      return;
    }
    event.Skip();
  });
  SetDropTarget(new PathDropTarget([this](const std::vector<std::string>& paths) { TakeInputs(paths); }));
  Bind(wxEVT_INIT_DIALOG, &CQuandelDlg::OnInitDialog, this);
  Bind(wxEVT_CHAR_HOOK, &CQuandelDlg::OnCharHook, this);
  Bind(wxEVT_CONTEXT_MENU, &CQuandelDlg::OnContextMenu, this);
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnSysCommand(event.GetId()); }, IDM_ABOUTBOX);
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnSysCommand(event.GetId()); }, IDM_OPTIONS);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnPreview(); }, IDM_PREVIEW);
  m_editPath->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    OnPreview();
    event.Skip();
  });
  Centre();
}

CQuandelDlg::~CQuandelDlg() {
  // A job still running may post at any moment: it must find no dialog.
  m_jobSink->Detach();
  m_batchSink->Detach();
}

void CQuandelDlg::DoDataExchange() {
  m_editPath = static_cast<wxTextCtrl*>(FindWindow(IDC_EDIT_PATH));
  m_progress = static_cast<wxGauge*>(FindWindow(IDC_PROGRESS_CONVERT));
  m_btnConvert = static_cast<wxButton*>(FindWindow(IDC_BUTTON_CONVERT));
  m_btnBrowse = static_cast<wxButton*>(FindWindow(IDC_BUTTON_BROWSE));
}

void CQuandelDlg::OnInitDialog(wxInitDialogEvent& event) {
  SetIcons(m_hIcon);
  m_editPath->SetFocus();
  event.Skip();
}

void CQuandelDlg::Post(std::int32_t kind, std::int32_t value) {
  auto* event = new wxThreadEvent(EVT_CONVERT_STATUS);
  event->SetInt(kind);
  event->SetExtraLong(value);
  wxQueueEvent(this, event);
}

void CQuandelDlg::OnSysCommand(int id) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.ShowModal();
  } else if ((id & 0xFFF0) == IDM_OPTIONS) {
    EditOptions(this, ProgramOptions());
  }
}

// The desktop has no window menu of our own: the About and Options items
// live in the dialog's context menu; F1 opens About directly, F2 Options.
void CQuandelDlg::OnContextMenu(wxContextMenuEvent&) {
  wxMenu menu;
  menu.Append(IDM_ABOUTBOX, ToWx(dialog::ABOUT_MENU_TEXT));
  menu.Append(IDM_OPTIONS, ToWx(dialog::OPTIONS_MENU_TEXT));
  menu.Append(IDM_PREVIEW, PREVIEW_MENU_TEXT);
  PopupMenu(&menu);
}

void CQuandelDlg::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == 'P' && event.GetModifiers() == wxMOD_CONTROL) {
    OnPreview();
    return;
  }
  switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
      if (BatchRunning()) {
        CancelBatch();
        return;
      }
      if (IsModal()) EndModal(wxID_CANCEL);
      return;
    case WXK_F1:
      OnSysCommand(IDM_ABOUTBOX);
      return;
    case WXK_F2:
      OnSysCommand(IDM_OPTIONS);
      return;
    default:
      event.Skip();
  }
}

CPreviewWindow* CQuandelDlg::OnPreview() {
  // A batch shows its first file: the field holds "first (+N more)".
  wxString field = m_editPath->GetValue();
  if (dialog::ConvertsBatch(m_chosen, Utf8Of(field))) field = wxString::FromUTF8(m_chosen.front());
  auto* preview = new CPreviewWindow(this, FirstPreviewPath(field));
  preview->Show();
  return preview;
}

void CQuandelDlg::OnBrowse() {
  wxFileDialog fileDialog(this, wxFileSelectorPromptStr, FromUtf8(dialog::RememberedFolder(ProgramStore())),
                          wxEmptyString, BrowseWildcard(), wxFD_OPEN | wxFD_MULTIPLE);
  if (fileDialog.ShowModal() != wxID_OK) return;
  wxArrayString chosen;
  fileDialog.GetPaths(chosen);
  if (chosen.empty()) {
    // A chooser answered without being shown (a modal hook) tells only its
    // folder and the one name it was given, which GTK hands out only to a
    // chooser of one file.
    fileDialog.SetWindowStyleFlag(fileDialog.GetWindowStyleFlag() & ~wxFD_MULTIPLE);
    chosen.push_back(wxFileName(fileDialog.GetDirectory(), fileDialog.GetFilename()).GetFullPath());
  }
  std::vector<std::string> paths;
  for (const wxString& path : chosen) paths.push_back(Utf8Of(path));
  TakeInputs(paths);
}

void CQuandelDlg::TakeInputs(const std::vector<std::string>& paths) {
  if (BatchRunning()) return;
  const std::vector<std::string> inputs = dialog::TakeChosenPaths(paths, ProgramOptions().Values(), ProgramStore());
  if (inputs.empty()) return;
  m_chosen = inputs;
  m_editPath->ChangeValue(FromUtf8(dialog::PathFieldText(inputs)));
  // As the Windows file dialog does: the chosen file's folder becomes the
  // current directory, where the next conversion writes.
  if (inputs.size() == 1) wxSetWorkingDirectory(FromUtf8(dialog::FolderOf(inputs.front())));
}

void CQuandelDlg::OnConvert() {
  if (dialog::ConvertsBatch(m_chosen, Utf8Of(m_editPath->GetValue()))) {
    dialog::StartBatch(*this, m_batch, m_chosen, ProgramOptions().Values(), m_batchSink);
    return;
  }
  const wxCharBuffer path = m_editPath->GetValue().fn_str();
  dialog::OnConvert(*this, path.data() != nullptr ? std::string(path.data()) : std::string(),
                    ProgramOptions().Values(), m_jobSink);
}

void CQuandelDlg::OnBatchStatus(std::int32_t kind, std::int32_t value) {
  dialog::OnBatchStatus(*this, m_batch, kind, value, ProgramOptions().Values(), m_batchSink);
}

void CQuandelDlg::CancelBatch() { dialog::CancelBatch(m_batch); }

void CQuandelDlg::SetBatchTitle(const std::string& title) { SetTitle(FromUtf8(title)); }

void CQuandelDlg::RestoreTitle() { SetTitle(ToWx(dialog::MAIN_DIALOG.caption)); }

void CQuandelDlg::ShowBatchSummary(const dialog::Batch& batch) {
  BatchSummaryDlg summary(this, batch);
  summary.ShowModal();
}

std::int32_t CQuandelDlg::OnConvertStatus(std::int32_t kind, std::int32_t value) {
  return dialog::OnConvertStatus(*this, *m_jobSink, kind, value);
}

void CQuandelDlg::ShowConversionResult(ResultCode code, const std::string& message) {
  dialog::ShowConversionResult(*this, code, message);
}

void CQuandelDlg::EnableInputs(bool enabled) {
  m_editPath->Enable(enabled);
  m_btnConvert->Enable(enabled);
  m_btnBrowse->Enable(enabled);
  // Disabling takes the focus from the path field, and GTK leaves the window
  // without one: no key (Esc, F1) would reach the dialog. So the dialog
  // itself holds the focus while converting, and gives it back afterwards.
  wxWindow* focus = FindFocus();
  if (!enabled && focus == nullptr) {
    SetCanFocus(true);
    SetFocusIgnoringChildren();
  } else if (enabled && (focus == nullptr || focus == this)) {
    SetCanFocus(false);
    m_editPath->SetFocus();
  }
}

void CQuandelDlg::SetProgressRange(int lower, int upper) {
  m_progressLower = lower;
  m_progress->SetRange(std::max(upper - lower, 1));
}

void CQuandelDlg::SetProgressPosition(int position) {
  // Like the Windows progress bar, a position outside the range is clamped.
  m_progress->SetValue(std::clamp(position - m_progressLower, 0, m_progress->GetRange()));
}

void CQuandelDlg::ShowProgress(bool shown) { m_progress->Show(shown); }

void CQuandelDlg::ShowTip() {
  CTipDlg tip(this);
  tip.ShowModal();
}

void CQuandelDlg::ShowError(const std::u16string& text, std::u16string_view caption) {
  wxMessageDialog box(this, ToWx(text), ToWx(caption), wxOK | wxICON_NONE);
  box.ShowModal();
}
