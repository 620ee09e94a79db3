/*
 * Builds the Tip dialog from its shared template, then finds the label among the created controls.
 */
#include "app/wx/tip_dlg.h"

#include "app/wx/template_layout.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTipDlg, wxDialog);

CTipDlg::CTipDlg(wxWindow* parent) {
  CreateFromTemplate(*this, parent, dialog::TIP_DIALOG);
  DoDataExchange();
  CentreOnParent();
}

void CTipDlg::DoDataExchange() { m_textTip = static_cast<wxStaticText*>(FindWindow(IDC_STATIC_TIP)); }
