// The Options window of the Windows dialog: a template built at run time
// from the options table (dialog::OptionsWindow), and the options of this
// run of the program.
#pragma once

#include "app/options_store.h"
#include "app/win32/winlayer.h"
#include "options/option_table.h"

class COptionsDlg : public win::Dialog {
 public:
  // The window over `parent`, its controls showing `values`.
  COptionsDlg(win::Dialog* parent, const options::OptionValues& values);

  // The values OK accepted.
  const options::OptionValues& Values() const { return values_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // What the controls show, one value per row.
  options::OptionValues ReadControls() const;
  void AddToolTips() const;

  options::OptionValues values_;
};

// Where the program keeps its choices: %APPDATA%\Tarnwick\tarnwick.ini.
dialog::SettingsStore& ProgramStore();

// The options of this run of the program, kept in ProgramStore.
dialog::DialogOptions& ProgramOptions();

// Opens the Options window over `parent`; its OK replaces `kept`.
void EditOptions(win::Dialog* parent, dialog::DialogOptions& kept);
