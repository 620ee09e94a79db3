#include "app/win32/quandel_app.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/dialog_logic.h"
#include "app/win32/quandel_dlg.h"

CQuandelApp theApp;

namespace {

// The file given on the command line (`tarnwick.exe FILE`, as "Open with"
// starts it), taken as Browse takes a chosen file: its whole path for the
// field, its folder the current directory, where the outputs go. Empty when
// none is given.
std::wstring TakeStartFile() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::wstring given = args != nullptr && count > 1 ? args[1] : L"";
  LocalFree(args);
  if (given.empty()) return given;
  std::vector<wchar_t> full(32768, L'\0');
  wchar_t* name = nullptr;
  const DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
  if (length == 0 || length >= full.size()) return given;
  if (name != nullptr) SetCurrentDirectoryW(std::wstring(full.data(), name).c_str());
  return std::wstring(full.data(), length);
}

}  // namespace

bool CQuandelApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  SetRegistryKey(L"Local AppWizard-Generated Applications");

  CQuandelDlg dialog(TakeStartFile());
  SetMainWindow(&dialog);
  dialog.DoModal();
  SetMainWindow(nullptr);
  // No message loop of our own: the program ends with its dialog.
  return false;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const int status = theApp.Run(instance);
  // A job still running stops after its current write, leaving whole lines.
  // Should it not return in time, it ends with the process; the static
  // objects it uses must not be destroyed under it.
  if (!dialog::StopRunningJobs(dialog::kJobStopWaitMilliseconds)) std::_Exit(status);
  return status;
}
