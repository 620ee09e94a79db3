// The application object: shows the main dialog modally; when it closes,
// the program ends.
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>

#include <vector>

class CQuandelApp : public wxApp {
 public:
  bool OnInit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;
  int OnRun() override;
  // Runs the main dialog; returns false, so that no message loop of the
  // application's own follows.
  bool InitInstance();

 private:
  // The files given on the command line (`tarnwick FILE...`, as a desktop's
  // "Open with" starts it on the files chosen there).
  std::vector<wxString> m_startFiles;
};
