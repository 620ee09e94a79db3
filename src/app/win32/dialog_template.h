// Dialog templates built at run time: a shared dialog::DialogTemplate as the
// DLGTEMPLATEEX the resource compiler would make of it, for
// DialogBoxIndirectParam.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "app/dialog_logic.h"

namespace win {

// A modal dialog's styles, as the templates of the resource script give them.
inline constexpr DWORD MODAL_DIALOG_STYLE = DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Height of the list a drop-down list shows, in dialog units.
inline constexpr int DROP_DOWN_HEIGHT = 80;

// The window class and style of a control of `control.kind`.
struct ControlClass {
  const wchar_t* windowClass;
  DWORD style;
};
ControlClass ClassOfControl(const dialog::ControlTemplate& control);

// The template's words (DWORD-aligned from the first), font "MS Shell Dlg".
std::vector<WORD> BuildDialogTemplate(const dialog::DialogTemplate& dialog, DWORD style = MODAL_DIALOG_STYLE,
                                      DWORD exStyle = 0);

}  // namespace win
