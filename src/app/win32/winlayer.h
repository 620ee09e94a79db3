// A small layer over Win32 for an application made of modal dialogs from
// resource templates: the application object, dialogs with control binding
// and a message map, the controls they use, and the classic file-open dialog.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The system's wide text from portable UTF-16 text.
std::wstring Wide(std::u16string_view text);

// `text` in the ANSI code page (CP_ACP), the encoding of the converters'
// narrow paths. The byte count, terminator included, is asked from the
// system first.
std::string ToAnsiCodePage(const std::wstring& text);

// A string of the string table; empty when it is missing.
std::wstring LoadResourceString(UINT id);

class Dialog;

// The one application object of the process, created during static
// initialisation. WinMain hands it the module and runs it.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Current();

  // Start-up; false ends the application at once, true runs a message loop
  // until WM_QUIT.
  virtual bool InitInstance() = 0;

  int Run(HINSTANCE instance);
  HINSTANCE Instance() const { return instance_; }

  // The window that owns the dialogs and boxes opened without an owner.
  void SetMainWindow(Dialog* dialog) { mainWindow_ = dialog; }
  HWND MainWindowHandle() const;

  // Names the registry key under which settings would be kept; nothing is
  // stored under it.
  void SetRegistryKey(std::wstring_view company) { registryKey_ = company; }

 private:
  HINSTANCE instance_ = nullptr;
  Dialog* mainWindow_ = nullptr;
  std::wstring registryKey_;
};

// A child control of a dialog, bound by its id.
class Control {
 public:
  HWND Handle() const { return hwnd_; }
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  void Enable(bool enabled) const { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
  void Show(bool shown) const { ShowWindow(hwnd_, shown ? SW_SHOW : SW_HIDE); }
  std::wstring Text() const;
  void SetText(const std::wstring& text) const { SetWindowTextW(hwnd_, text.c_str()); }

 private:
  HWND hwnd_ = nullptr;
};

class Edit : public Control {};
class Button : public Control {};
class Static : public Control {};

class ProgressBar : public Control {
 public:
  void SetRange(int lower, int upper) const;
  void SetPosition(int position) const;
};

// Binds controls of a dialog to their members.
class DataExchange {
 public:
  explicit DataExchange(HWND dialog) : dialog_(dialog) {}
  void Bind(int id, Control& control) const { control.Attach(GetDlgItem(dialog_, id)); }

 private:
  HWND dialog_;
};

// One row of a dialog's message map: a window message, or for WM_COMMAND a
// notification code from one control, and the member that handles it. The
// handler gives the message's result, or nothing for the default handling.
template <class D>
struct MessageMapEntry {
  UINT message;
  WORD controlId;
  WORD notifyCode;
  std::optional<LRESULT> (*handler)(D& dialog, WPARAM wParam, LPARAM lParam);
};

template <class D>
constexpr MessageMapEntry<D> OnCommand(WORD notifyCode, WORD controlId,
                                       std::optional<LRESULT> (*handler)(D&, WPARAM, LPARAM)) {
  return {WM_COMMAND, controlId, notifyCode, handler};
}

template <class D>
constexpr MessageMapEntry<D> OnMessage(UINT message, std::optional<LRESULT> (*handler)(D&, WPARAM, LPARAM)) {
  return {message, 0, 0, handler};
}

template <class D>
std::optional<LRESULT> DispatchMessageMap(D& dialog, std::span<const MessageMapEntry<D>> map, UINT message,
                                          WPARAM wParam, LPARAM lParam) {
  for (const MessageMapEntry<D>& entry : map) {
    if (entry.message != message) continue;
    if (message == WM_COMMAND && (LOWORD(wParam) != entry.controlId || HIWORD(wParam) != entry.notifyCode)) {
      continue;
    }
    return entry.handler(dialog, wParam, lParam);
  }
  return std::nullopt;
}

// A modal dialog made from the dialog template `templateId`, opened in the
// middle of its owner (or of the screen). Enter (IDOK) and Esc or the close
// box (IDCANCEL) end it unless the message map takes those commands.
class Dialog {
 public:
  explicit Dialog(int templateId, Dialog* parent = nullptr);
  // A dialog from a template built in memory (BuildDialogTemplate), which
  // must outlive it.
  Dialog(const DLGTEMPLATE* memoryTemplate, Dialog* parent);
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog until it ends; its result, or -1 when it could not open.
  INT_PTR DoModal();
  void EndDialog(INT_PTR result) const { ::EndDialog(hwnd_, result); }
  HWND Handle() const { return hwnd_; }

  // A modal message box owned by this dialog.
  int MessageBox(const std::wstring& text, const std::wstring& caption, UINT type) const;
  void SetIcon(HICON icon, bool big) const;

 protected:
  // Binds the controls through DoDataExchange; true lets the system put the
  // focus on the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(DataExchange& exchange);
  // The message map of the dialog; the base has none.
  virtual std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

 private:
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

  int templateId_;
  const DLGTEMPLATE* memoryTemplate_ = nullptr;
  Dialog* parent_;
  HWND hwnd_ = nullptr;
};

// The classic file-open dialog (not the newer Vista-style one), owned by the
// application's main window, where the user may choose several files. Its
// answer: the chosen files' full paths (none on Cancel), or that more were
// chosen than its buffer holds.
struct ChosenFiles {
  std::vector<std::wstring> paths;
  bool tooMany = false;
};

// `filter` is in the form "Name|pattern|...||"; `flags` are the caller's own
// OFN_ flags; the dialog opens in `folder` (empty: the current directory).
// The current directory is left as the dialog leaves it.
ChosenFiles ChooseFilesToOpen(std::u16string_view filter, DWORD flags, const std::wstring& folder);

// Makes the folder of the file `path` (relative to the current directory, or
// full) the current directory.
void EnterFolderOf(const std::wstring& path);

}  // namespace win
