// The About box, opened from the system menu of the main dialog.
#pragma once

#include "app/win32/winlayer.h"

class CAboutDlg : public win::Dialog {
 public:
  CAboutDlg();
};
