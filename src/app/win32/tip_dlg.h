// The Tip dialog: "Convert finished!" after a successful job.
#pragma once

#include "app/win32/winlayer.h"

class CTipDlg : public win::Dialog {
 public:
  explicit CTipDlg(win::Dialog* parent = nullptr);

 protected:
  void DoDataExchange(win::DataExchange& exchange) override;

 private:
  win::Static m_textTip;
};
