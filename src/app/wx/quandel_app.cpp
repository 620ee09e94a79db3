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
  // A desktop passes every file chosen there.
  parser.AddParam("FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

bool CQuandelApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  for (std::size_t i = 0; i < parser.GetParamCount(); ++i) m_startFiles.push_back(parser.GetParam(i));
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
  std::vector<wxFileName> files(m_startFiles.begin(), m_startFiles.end());
  for (wxFileName& file : files) file.MakeAbsolute();
  if (files.size() == 1) {
    // Taken as Browse takes a chosen file: its whole path in the field, its
    // folder the current directory, where the outputs go.
    dlg.m_editPath->ChangeValue(files.front().GetFullPath());
    wxSetWorkingDirectory(files.front().GetPath());
  } else if (!files.empty()) {
    // Several: taken as a choice of several in Browse, a batch for Convert.
    std::vector<std::string> paths;
    for (const wxFileName& file : files) paths.emplace_back(file.GetFullPath().utf8_str().data());
    dlg.TakeInputs(paths);
  }
  SetTopWindow(&dlg);
  dlg.ShowModal();
  SetTopWindow(nullptr);
  return false;
}
