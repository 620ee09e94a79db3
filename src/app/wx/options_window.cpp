/*
 * Builds a dialog from the option table's rows and moves values between an option map and the
 * controls. ShowValues fills the controls and Values reads them back, both finding each control by
 * its row's id and treating it by its wx type. OK checks the values before the window may close,
 * and EditOptions then stores them in the options shared by the whole program.
 */
#include "app/wx/options_window.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/options_window_logic.h"
#include "app/wx/config_store.h"
#include "app/wx/template_layout.h"

namespace {

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

}  // namespace

COptionsDlg::COptionsDlg(wxWindow* parent, const options::OptionValues& values) {
  const dialog::OptionsWindowLayout& layout = dialog::OptionsWindow();
  CreateFromTemplate(*this, parent, layout.Template());
  for (const dialog::OptionRow& row : layout.Rows()) {
    wxWindow* control = FindWindow(row.controlId);
    control->SetToolTip(FromUtf8(row.tableEntry->help));
    if (auto* choice = dynamic_cast<wxChoice*>(control)) {
      for (std::string_view item : dialog::OfferedChoices(*row.tableEntry)) choice->Append(FromUtf8(item));
    }
  }
  // Comes after the choices are filled, since a wxChoice can select only an item it already has.
  ShowValues(values);
  Bind(wxEVT_BUTTON, &COptionsDlg::OnOK, this, wxID_OK);
  SetIcons(ApplicationIcons());
  CentreOnParent();
}

void COptionsDlg::ShowValues(const options::OptionValues& values) {
  for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
    wxWindow* control = FindWindow(row.controlId);
    const wxString value = FromUtf8(options::OptionValue(values, row.tableEntry->name));
    if (auto* choice = dynamic_cast<wxChoice*>(control)) choice->SetStringSelection(value);
    // ChangeValue, unlike SetValue, sends no text event.
    if (auto* field = dynamic_cast<wxTextCtrl*>(control)) field->ChangeValue(value);
    // Any value other than "1" clears the box; Values gives back "1" or "0".
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) box->SetValue(value == "1");
  }
}

options::OptionValues COptionsDlg::Values() const {
  options::OptionValues values;
  for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
    const wxWindow* control = FindWindow(row.controlId);
    wxString value;
    if (const auto* choice = dynamic_cast<const wxChoice*>(control)) value = choice->GetStringSelection();
    if (const auto* field = dynamic_cast<const wxTextCtrl*>(control)) value = field->GetValue();
    if (const auto* box = dynamic_cast<const wxCheckBox*>(control)) value = box->GetValue() ? "1" : "0";
    values.emplace(row.tableEntry->name, ToUtf8(value));
  }
  return values;
}

// OK closes the window only for values that resolve; otherwise the message
// says which option and why, and the window stays.
void COptionsDlg::OnOK(wxCommandEvent& event) {
  std::u16string message;
  if (dialog::CheckOptions(Values(), message)) {
    // Skipping passes the event on to wxDialog's own OK handling, which closes the window. Without
    // it the click ends here, as it does after the message below.
    event.Skip();
    return;
  }
  wxMessageDialog box(this, ToWx(message), ToWx(dialog::ERROR_CAPTION), wxOK | wxICON_NONE);
  box.ShowModal();
}

void EditOptions(wxWindow* parent, dialog::DialogOptions& kept) {
  COptionsDlg window(parent, kept.Values());
  // The window is a local object, so its controls can still be read after it closes. Any answer
  // but OK leaves `kept` as it was.
  if (window.ShowModal() == wxID_OK) kept.Replace(window.Values());
}

dialog::SettingsStore& ProgramStore() {
  static ConfigStore store;
  return store;
}

dialog::DialogOptions& ProgramOptions() {
  // The store is built while this object is being initialised, so it is finished first and, at
  // exit, destroyed after the options that refer to it.
  static dialog::DialogOptions options(ProgramStore());
  return options;
}
