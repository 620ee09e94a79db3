/*
 * Runs modal dialogs on plain Win32 calls. Run stores the module handle, calls InitInstance and
 * then pumps messages. DoModal passes the C++ object to the system as the creation parameter;
 * Procedure stores it in the window and sends later messages through Handle to the virtual
 * OnMessage. An Application must exist before a dialog opens or a resource string is loaded, since
 * both reach the module handle through one global pointer.
 */
#include "app/win32/winlayer.h"

#include <commdlg.h>
#include <commctrl.h>

#include <vector>

#include "app/win32/chosen_files.h"

namespace win {

// Copies unit by unit, which is enough because wchar_t is 16 bits on Windows; surrogate pairs stay
// intact.
std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::string ToAnsiCodePage(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // Length -1 makes the count include the terminator, so 1 means empty text and 0 a failure; "abc"
  // counts 4 bytes and is cut back to 3 below.
  if (bytes <= 1) return {};
  std::string ansi(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), bytes, nullptr, nullptr);
  ansi.resize(static_cast<std::size_t>(bytes - 1));
  return ansi;
}

std::wstring LoadResourceString(UINT id) {
  // With no buffer, LoadStringW hands out the read-only resource text itself.
  const wchar_t* text = nullptr;
  const int length = LoadStringW(Application::Current().Instance(), id, reinterpret_cast<LPWSTR>(&text), 0);
  // Resource strings need not end in a null, so the returned length bounds the copy.
  return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

// ---------------------------------------------------------------------------

namespace {
Application* g_application = nullptr;
}

Application::Application() { g_application = this; }
Application::~Application() { g_application = nullptr; }

Application& Application::Current() { return *g_application; }

int Application::Run(HINSTANCE instance) {
  instance_ = instance;
  if (!InitInstance()) return 0;
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

HWND Application::MainWindowHandle() const { return mainWindow_ != nullptr ? mainWindow_->Handle() : nullptr; }

// ---------------------------------------------------------------------------

std::wstring Control::Text() const {
  const int length = GetWindowTextLengthW(hwnd_);
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  // The first length can exceed the real one, so the string is built from the count actually
  // copied.
  const int got = GetWindowTextW(hwnd_, buffer.data(), length + 1);
  return std::wstring(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

void ProgressBar::SetRange(int lower, int upper) const {
  SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void ProgressBar::SetPosition(int position) const {
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// ---------------------------------------------------------------------------

Dialog::Dialog(int templateId, Dialog* parent) : templateId_(templateId), parent_(parent) {}

Dialog::Dialog(const DLGTEMPLATE* memoryTemplate, Dialog* parent)
    : templateId_(0), memoryTemplate_(memoryTemplate), parent_(parent) {}

INT_PTR Dialog::DoModal() {
  HWND owner = parent_ != nullptr ? parent_->Handle() : Application::Current().MainWindowHandle();
  // A window cannot own itself. If this dialog is the main window and not yet open, both handles
  // are null and it opens without an owner.
  if (owner == hwnd_) owner = nullptr;
  if (memoryTemplate_ != nullptr) {
    return DialogBoxIndirectParamW(Application::Current().Instance(), memoryTemplate_, owner, Procedure,
                                   reinterpret_cast<LPARAM>(this));
  }
  return DialogBoxParamW(Application::Current().Instance(), MAKEINTRESOURCEW(templateId_), owner, Procedure,
                         reinterpret_cast<LPARAM>(this));
}

int Dialog::MessageBox(const std::wstring& text, const std::wstring& caption, UINT type) const {
  return MessageBoxW(hwnd_, text.c_str(), caption.c_str(), type);
}

void Dialog::SetIcon(HICON icon, bool big) const {
  SendMessageW(hwnd_, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

BOOL Dialog::OnInitDialog() {
  DataExchange exchange(hwnd_);
  DoDataExchange(exchange);
  return TRUE;
}

void Dialog::DoDataExchange(DataExchange&) {}

std::optional<LRESULT> Dialog::OnMessage(UINT, WPARAM, LPARAM) { return std::nullopt; }

namespace {

// Puts a dialog in the middle of its owner, or of the screen's work area
// when it has none; the templates place every dialog at 0, 0.
void CentreOverOwner(HWND dialog) {
  RECT area;
  const HWND owner = GetWindow(dialog, GW_OWNER);
  // A hidden or minimised owner gives no useful place on the screen, so the work area is used
  // instead.
  if (owner == nullptr || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &area)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT own;
  GetWindowRect(dialog, &own);
  // An owner spanning 100 to 900 and a dialog 300 wide give x = 100 + (800 - 300) / 2 = 350.
  const int x = area.left + (area.right - area.left - (own.right - own.left)) / 2;
  const int y = area.top + (area.bottom - area.top - (own.bottom - own.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

INT_PTR CALLBACK Dialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    // Stored before OnInitDialog, so messages sent while the controls are being set up already
    // reach the object.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    dialog->hwnd_ = hwnd;
    CentreOverOwner(hwnd);
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is stored yet.
  if (dialog == nullptr) return FALSE;
  const INT_PTR handled = dialog->Handle(message, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets, so the handle is cleared only after the
  // handler has used it.
  if (message == WM_NCDESTROY) dialog->hwnd_ = nullptr;
  return handled;
}

INT_PTR Dialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const std::optional<LRESULT> result = OnMessage(message, wParam, lParam);
  if (!result) {
    // Reached only when OnMessage returned nothing, so a mapped IDOK or IDCANCEL replaces the
    // default. Enter and Esc arrive here too, as their notification code is 0, the value of
    // BN_CLICKED.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
      }
    }
    return FALSE;  // the system's default handling
  }
  switch (message) {
    // These return their result directly from the dialog procedure.
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return static_cast<INT_PTR>(*result);
    default:
      // For other messages the return value only says "handled"; the real result must be left in
      // DWLP_MSGRESULT, where the dialog manager picks it up.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, static_cast<LONG_PTR>(*result));
      return TRUE;
  }
}

// ---------------------------------------------------------------------------

ChosenFiles ChooseFilesToOpen(std::u16string_view filter, DWORD flags, const std::wstring& folder) {
  // "Name|pattern||" becomes "Name\0pattern\0\0".
  std::wstring filterText = Wide(filter);
  for (wchar_t& c : filterText) {
    if (c == L'|') c = L'\0';
  }
  // Room for thousands of names in one folder.
  std::vector<wchar_t> file(std::size_t{1} << 20, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = Application::Current().MainWindowHandle();
  request.hInstance = Application::Current().Instance();
  request.lpstrFilter = filterText.c_str();
  request.nFilterIndex = 1;
  // The buffer is zeroed, so the file name box starts out empty.
  request.lpstrFile = file.data();
  request.nMaxFile = static_cast<DWORD>(file.size());
  request.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  request.Flags = flags | OFN_EXPLORER;
  // Cancel and failure both return FALSE; the extended error tells them apart, and tooMany stays
  // false on Cancel.
  if (!GetOpenFileNameW(&request)) return {{}, CommDlgExtendedError() == FNERR_BUFFERTOOSMALL};
  return {SplitChosenFiles(file.data(), file.size()), false};
}

void EnterFolderOf(const std::wstring& path) {
  std::vector<wchar_t> full(32768, L'\0');
  wchar_t* name = nullptr;
  const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
  // The name is null when the path ends in a separator; then, or when the path cannot be resolved,
  // the current directory stays as it was.
  if (length == 0 || length >= full.size() || name == nullptr) return;
  SetCurrentDirectoryW(std::wstring(full.data(), name).c_str());
}

}  // namespace win
