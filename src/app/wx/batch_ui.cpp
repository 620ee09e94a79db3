/*
 * Connects a batch to the wx dialog: dropped paths go to a callback as UTF-8, job notifications
 * become queued events, and a resizable window shows the outcome with a button for the output
 * folder.
 */
#include "app/wx/batch_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

wxDEFINE_EVENT(EVT_BATCH_STATUS, wxThreadEvent);

std::string Utf8Of(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

bool PathDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) {
  std::vector<std::string> paths;
  for (const wxString& name : names) paths.push_back(Utf8Of(name));
  take_(paths);
  return true;
}

void BatchEventSink::Post(std::int32_t kind, std::int32_t value) {
  auto* event = new wxThreadEvent(EVT_BATCH_STATUS);
  event->SetInt(kind);
  event->SetExtraLong(value);
  // Queuing is allowed from another thread and takes ownership of the event, so it is not deleted
  // here; the target must outlive the posts.
  wxQueueEvent(target_, event);
}

BatchSummaryDlg::BatchSummaryDlg(wxWindow* parent, const dialog::Batch& batch)
    : wxDialog(parent, wxID_ANY, FromUtf8(TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* text = new wxTextCtrl(this, wxID_ANY, FromUtf8(dialog::BatchSummaryText(batch)), wxDefaultPosition,
                              wxSize(420, 180), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  auto* open = new wxButton(this, ID_OPEN_FOLDER, FromUtf8(dialog::OPEN_FOLDER_TEXT));
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  const wxString folder = FromUtf8(dialog::BatchOutputFolder(batch));
  // The folder is captured by value because the handler runs after the constructor's locals are
  // gone.
  open->Bind(wxEVT_BUTTON, [folder](wxCommandEvent&) { wxLaunchDefaultApplication(folder); });
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(open, 0, wxRIGHT, 8);
  buttons->AddStretchSpacer();
  buttons->Add(ok);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(text, 1, wxEXPAND | wxALL, 10);
  column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // Fitting also sets the minimum size, so it comes after both sizers are filled and before
  // centring, which needs the final size.
  SetSizerAndFit(column);
  ok->SetFocus();
  CentreOnParent();
}
