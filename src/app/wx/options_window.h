// The Options window of the Linux dialog, made from the options table
// (dialog::OptionsWindow), and the options of this run of the program.
#pragma once

#include <wx/dialog.h>

#include "app/options_store.h"
#include "options/option_table.h"

class COptionsDlg : public wxDialog {
 public:
  // The window over `parent`, its controls showing `values`.
  COptionsDlg(wxWindow* parent, const options::OptionValues& values);

  // What the controls show, one value per row.
  options::OptionValues Values() const;

 private:
  void ShowValues(const options::OptionValues& values);
  void OnOK(wxCommandEvent& event);
};

// The options of this run of the program, kept in
// ~/.config/tarnwick/tarnwick.conf.
dialog::DialogOptions& ProgramOptions();
// The store behind them, for the other remembered values (the last folder).
dialog::SettingsStore& ProgramStore();

// Opens the Options window over `parent`; its OK replaces `kept`.
void EditOptions(wxWindow* parent, dialog::DialogOptions& kept);
