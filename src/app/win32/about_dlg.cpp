/*
 * Ties the About box to the template with id IDD_ABOUTBOX.
 */
#include "app/win32/about_dlg.h"

#include "app/resource.h"

CAboutDlg::CAboutDlg() : win::Dialog(IDD_ABOUTBOX) {}
