#include "app/wx/quandel_app.h"

#include <cstdio>
#include <cstdlib>

#include "app/dialog_logic.h"
#include "app/wx/quandel_dlg.h"

bool CQuandelApp::OnInit() {
  SetAppName("Tarnwick");
  return wxApp::OnInit();
}

int CQuandelApp::OnRun() {
  if (InitInstance()) return wxApp::OnRun();
  // A job still running stops after its current write, leaving whole lines.
  // Should it not return in time, it ends with the process, at once: the
  // static destructors and the exit-time flushing of files must not run
  // under it.
  if (!dialog::StopRunningJobs(dialog::kJobStopWaitMilliseconds)) {
    std::fflush(stdout);
    std::_Exit(EXIT_SUCCESS);
  }
  return EXIT_SUCCESS;
}

bool CQuandelApp::InitInstance() {
  CQuandelDlg dlg;
  SetTopWindow(&dlg);
  dlg.ShowModal();
  SetTopWindow(nullptr);
  return false;
}
