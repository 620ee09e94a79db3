#include "app/wx/quandel_app.h"

#include <cstdio>
#include <cstdlib>

#include <wx/filename.h>

#include "app/dialog_logic.h"
#include "app/wx/quandel_dlg.h"

bool CQuandelApp::OnInit() {
  SetAppName("Tarnwick");
  return wxApp::OnInit();
}

void CQuandelApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  // A desktop may pass several files; the dialog takes the first.
  parser.AddParam("FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

bool CQuandelApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  if (parser.GetParamCount() > 0) m_startFile = parser.GetParam(0);
  return wxApp::OnCmdLineParsed(parser);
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
  if (!m_startFile.empty()) {
    // Taken as Browse takes a chosen file: its whole path in the field, its
    // folder the current directory, where the outputs go.
    wxFileName file(m_startFile);
    file.MakeAbsolute();
    dlg.m_editPath->ChangeValue(file.GetFullPath());
    wxSetWorkingDirectory(file.GetPath());
  }
  SetTopWindow(&dlg);
  dlg.ShowModal();
  SetTopWindow(nullptr);
  return false;
}
