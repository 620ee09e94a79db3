/*
 * Opens from a resource template and binds its single text control.
 */
#include "app/win32/tip_dlg.h"

#include "app/resource.h"

CTipDlg::CTipDlg(win::Dialog* parent) : win::Dialog(IDD_TIP, parent) {}

void CTipDlg::DoDataExchange(win::DataExchange& exchange) { exchange.Bind(IDC_STATIC_TIP, m_textTip); }
