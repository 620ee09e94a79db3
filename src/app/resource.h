// Resource ids of the dialog templates, strings, icon and menu command.
// Plain macros, so that a Windows resource script can include this file too.
#pragma once

#define IDD_TIP 5
#define IDM_ABOUTBOX 0x0010
#define IDM_OPTIONS 0x0020
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QUANDEL_DIALOG 102
#define IDD_OPTIONS 103
#define IDR_MAINFRAME 128
#define IDC_BUTTON_BROWSE 1000
#define IDC_EDIT_PATH 1001
#define IDC_BUTTON_CONVERT 1003
#define IDC_STATIC_TIP 1008
#define IDC_PROGRESS_CONVERT 1012
// The batch summary window's text and its button that opens the output folder.
#define IDC_SUMMARY_TEXT 1040
#define IDC_BUTTON_OPEN_FOLDER 1041
// The Options window's controls, one per option in table order from here.
#define IDC_OPTION_FIRST 1100
