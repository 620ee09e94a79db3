#include "app/win32/batch_summary_dlg.h"

#include <shellapi.h>

#include <array>
#include <vector>

#include "app/resource.h"
#include "app/win32/dialog_template.h"
#include "app/win32/wide_text.h"

namespace {

// The text box, in dialog units: made in OnInitDialog, since the templates
// know no box of several lines. Long lines (a failure's reason naming a
// path) wrap, so that the reason reads whole.
constexpr RECT TEXT_BOX{7, 7, 267, 117};

constexpr std::array SUMMARY_CONTROLS{
    dialog::ControlTemplate{dialog::BUTTON_OK, dialog::CONTROL_DEFAULT_BUTTON, u"OK", 217, 123, 50, 14, true, true},
    dialog::ControlTemplate{IDC_BUTTON_OPEN_FOLDER, dialog::CONTROL_PUSH_BUTTON, u"", 7, 123, 80, 14,
                            true, true},
};

// The caption and the button's text come from the batch logic in OnInitDialog.
const DLGTEMPLATE* SummaryTemplate() {
  static const std::vector<WORD> words =
      win::BuildDialogTemplate(dialog::DialogTemplate{0, u"", 274, 144, 8, SUMMARY_CONTROLS});
  return reinterpret_cast<const DLGTEMPLATE*>(words.data());
}

// Edit boxes break lines at "\r\n" only.
std::wstring WithWindowsLineEnds(const std::wstring& text) {
  std::wstring lines;
  for (wchar_t c : text) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

}  // namespace

CBatchSummaryDlg::CBatchSummaryDlg(win::Dialog* parent, const dialog::Batch& batch)
    : win::Dialog(SummaryTemplate(), parent),
      text_(WithWindowsLineEnds(win::FromUtf8(dialog::BatchSummaryText(batch)))),
      folder_(win::FromUtf8(dialog::BatchOutputFolder(batch))) {}

BOOL CBatchSummaryDlg::OnInitDialog() {
  win::Dialog::OnInitDialog();
  SetWindowTextW(Handle(), win::FromUtf8(dialog::BATCH_SUMMARY_TITLE).c_str());
  SetDlgItemTextW(Handle(), IDC_BUTTON_OPEN_FOLDER, win::FromUtf8(dialog::OPEN_FOLDER_TEXT).c_str());
  RECT box = TEXT_BOX;
  MapDialogRect(Handle(), &box);
  HWND text = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text_.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                  ES_AUTOVSCROLL,
                              box.left, box.top, box.right - box.left, box.bottom - box.top, Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SUMMARY_TEXT)),
                              win::Application::Current().Instance(), nullptr);
  SendMessageW(text, WM_SETFONT, SendMessageW(Handle(), WM_GETFONT, 0, 0), FALSE);
  SetFocus(GetDlgItem(Handle(), dialog::BUTTON_OK));
  return FALSE;
}

std::optional<LRESULT> CBatchSummaryDlg::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != IDC_BUTTON_OPEN_FOLDER || HIWORD(wParam) != BN_CLICKED) {
    return std::nullopt;
  }
  ShellExecuteW(Handle(), L"open", folder_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return 0;
}
