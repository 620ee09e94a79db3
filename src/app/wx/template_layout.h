// Builds a wx dialog from one of the shared templates: the font, the client
// size and every control, placed in dialog units and created in template
// order, which is also the tab order.
#pragma once

#include <string_view>

#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

#include "app/dialog_logic.h"

// The dialog's wide text as a wxString.
wxString ToWx(std::u16string_view text);

// The wx id of a template id: 1 and 2 are the standard OK and Cancel buttons.
int WxId(int templateId);

// Creates `window` from `dialogTemplate`, with `parent` as its owner.
void CreateFromTemplate(wxDialog& window, wxWindow* parent, const dialog::DialogTemplate& dialogTemplate);

// The application icon (resource IDR_MAINFRAME) in every size it is drawn in.
const wxIconBundle& ApplicationIcons();
