/*
 * Builds the box from a shared template before centring it.
 */
#include "app/wx/about_dlg.h"

#include "app/wx/template_layout.h"

CAboutDlg::CAboutDlg(wxWindow* parent) {
  CreateFromTemplate(*this, parent, dialog::ABOUT_DIALOG);
  SetIcons(ApplicationIcons());
  CentreOnParent();
}
