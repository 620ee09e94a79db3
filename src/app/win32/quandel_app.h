// The application object: it shows the main dialog, and the program ends
// when the dialog closes.
#pragma once

#include "app/win32/winlayer.h"

class CQuandelApp : public win::Application {
 public:
  bool InitInstance() override;
};

extern CQuandelApp theApp;
