/*
 * Builds the Options window from the rows of dialog::OptionsWindow and moves values between its
 * controls and an OptionValues map. OnInitDialog fills the controls from `values_`, ReadControls
 * does the reverse by the same rows and kinds, and OnOK stores the result once CheckOptions
 * accepts it. EditOptions runs the window and hands accepted values to the caller's options. The
 * store and the options of the run are made at their first use.
 */
#include "app/win32/options_window.h"

#include <commctrl.h>

#include <vector>

#include "app/options_window_logic.h"
#include "app/win32/dialog_template.h"
#include "app/win32/ini_store.h"
#include "app/win32/wide_text.h"

namespace {

// Static, because the dialog gets a bare pointer into the words and needs them after this call
// returns. They are built once, at the first call.
const DLGTEMPLATE* OptionsTemplate() {
  static const std::vector<WORD> words = win::BuildDialogTemplate(dialog::OptionsWindow().Template());
  return reinterpret_cast<const DLGTEMPLATE*>(words.data());
}

// Tooltips wider than this wrap, in pixels.
constexpr int TOOLTIP_WIDTH = 400;

}  // namespace

COptionsDlg::COptionsDlg(win::Dialog* parent, const options::OptionValues& values)
    : win::Dialog(OptionsTemplate(), parent), values_(values) {}

BOOL COptionsDlg::OnInitDialog() {
  win::Dialog::OnInitDialog();
  for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
    HWND control = GetDlgItem(Handle(), row.controlId);
    const std::wstring value = win::FromUtf8(options::OptionValue(values_, row.tableEntry->name));
    switch (row.tableEntry->kind) {
      case options::OptionKind::Choice:
        // Each item's wide text lives until the end of its statement, which is enough: the list
        // keeps its own copy.
        for (std::string_view item : dialog::OfferedChoices(*row.tableEntry)) {
          SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::FromUtf8(item).c_str()));
        }
        // -1 starts the search at the top of the list. A value that matches no item leaves the
        // list without a selection.
        SendMessageW(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.c_str()));
        break;
      case options::OptionKind::Text:
        SetWindowTextW(control, value.c_str());
        break;
      case options::OptionKind::Flag:
        // "1" alone checks the box; another value, an empty one included, leaves it clear.
        SendMessageW(control, BM_SETCHECK, value == L"1" ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    }
  }
  AddToolTips();
  return TRUE;
}

// The option's help, shown while the pointer rests on its control.
void COptionsDlg::AddToolTips() const {
  // Owned by the dialog, so the system destroys it along with the dialog. TTS_NOPREFIX keeps an
  // ampersand in the help text visible.
  HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                              win::Application::Current().Instance(), nullptr);
  // Without the tooltip window the dialog still works, so this is no error.
  if (tips == nullptr) return;
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, TOOLTIP_WIDTH);
  for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
    std::wstring help = win::FromUtf8(row.tableEntry->help);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes `uId` a window handle instead of a number, and TTF_SUBCLASS lets the
    // tooltip watch that control's mouse messages itself, so the dialog need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(Handle(), row.controlId));
    tool.lpszText = help.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// The reverse of OnInitDialog: a new option kind needs a case in both. Flags are read as "1" or
// "0", and a choice gives the text it displays.
options::OptionValues COptionsDlg::ReadControls() const {
  options::OptionValues values;
  for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
    win::Control control;
    control.Attach(GetDlgItem(Handle(), row.controlId));
    std::wstring value;
    switch (row.tableEntry->kind) {
      case options::OptionKind::Choice:
      case options::OptionKind::Text:
        value = control.Text();
        break;
      case options::OptionKind::Flag:
        value = SendMessageW(control.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED ? L"1" : L"0";
        break;
    }
    values.emplace(row.tableEntry->name, win::ToUtf8(value));
  }
  return values;
}

// OK closes the window only for values that resolve; otherwise the message
// says which option and why, and the window stays.
void COptionsDlg::OnOK() {
  options::OptionValues values = ReadControls();
  std::u16string message;
  if (!dialog::CheckOptions(values, message)) {
    MessageBox(win::Wide(message), win::Wide(dialog::ERROR_CAPTION), MB_OK);
    return;
  }
  // The one place that changes `values_` after construction, so a refused OK or a Cancel leaves
  // the values the window was opened with.
  values_ = std::move(values);
  EndDialog(IDOK);
}

dialog::SettingsStore& ProgramStore() {
  static IniStore store;
  return store;
}

// ProgramStore is called while `options` is being made, so the store is complete first and, as
// statics go in reverse order, is destroyed after the options that use it.
dialog::DialogOptions& ProgramOptions() {
  static dialog::DialogOptions options(ProgramStore());
  return options;
}

// The window works on its own copy; `kept` changes on IDOK and on no other result.
void EditOptions(win::Dialog* parent, dialog::DialogOptions& kept) {
  COptionsDlg window(parent, kept.Values());
  if (window.DoModal() == IDOK) kept.Replace(window.Values());
}
