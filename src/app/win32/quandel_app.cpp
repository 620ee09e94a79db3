#include "app/win32/quandel_app.h"

#include <commctrl.h>

#include <cstdlib>

#include "app/dialog_logic.h"
#include "app/win32/quandel_dlg.h"

CQuandelApp theApp;

bool CQuandelApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  SetRegistryKey(L"Local AppWizard-Generated Applications");

  CQuandelDlg dialog;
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
