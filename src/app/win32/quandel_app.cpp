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

// The files given on the command line (`tarnwick.exe FILE...`, as "Open
// with" starts it on the files chosen in Explorer), as full paths. One file
// is taken as Browse takes a chosen file: its folder becomes the current
// directory, where the outputs go.
std::vector<std::wstring> TakeStartFiles() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> files;
  for (int i = 1; args != nullptr && i < count; ++i) {
    const std::wstring given = args[i];
    std::vector<wchar_t> full(32768, L'\0');
    wchar_t* name = nullptr;
    const DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    const bool whole = length != 0 && length < full.size();
    if (whole && name != nullptr && count == 2) SetCurrentDirectoryW(std::wstring(full.data(), name).c_str());
    files.push_back(whole ? std::wstring(full.data(), length) : given);
  }
  LocalFree(args);
  return files;
}

}  // namespace

bool CQuandelApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  SetRegistryKey(L"Local AppWizard-Generated Applications");

  CQuandelDlg dialog(TakeStartFiles());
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
