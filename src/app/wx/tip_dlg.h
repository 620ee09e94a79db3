// The Tip dialog: "Convert finished!" with OK and Cancel, either of which
// closes it.
#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>

class CTipDlg : public wxDialog {
 public:
  CTipDlg() = default;
  explicit CTipDlg(wxWindow* parent);

  wxStaticText* m_textTip = nullptr;

 private:
  void DoDataExchange();

  wxDECLARE_DYNAMIC_CLASS(CTipDlg);
};
