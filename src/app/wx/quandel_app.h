// The application object: shows the main dialog modally; when it closes,
// the program ends.
#pragma once

#include <wx/app.h>

class CQuandelApp : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override;
  // Runs the main dialog; returns false, so that no message loop of the
  // application's own follows.
  bool InitInstance();
};
