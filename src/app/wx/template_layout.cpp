/*
 * Turns a dialog template into a live wx dialog. CreateFromTemplate creates the window, then sets
 * its font, and only then converts dialog units to pixels for the client size and each control,
 * because wx derives those units from the window's font. Small helpers translate template text,
 * ids and control kinds into their wx counterparts. The icon bundle is built on first use and also
 * supplies the picture of icon controls.
 */
#include "app/wx/template_layout.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/wx/app_icon_data.h"

namespace {

// The fonts of the templates are sized against the desktop's own dialog font,
// which stands for the template size 10.
constexpr double REFERENCE_FONT_SIZE = 10.0;

wxFont TemplateFont(int fontSize) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // The arithmetic is in floating point, so nothing is lost to integer division: a 9 point desktop
  // font and a template size of 20 give 18 points.
  font.SetFractionalPointSize(font.GetFractionalPointSize() * fontSize / REFERENCE_FONT_SIZE);
  return font;
}

wxBitmap IconBitmap(int side) {
  wxIcon icon = ApplicationIcons().GetIcon(wxSize(side, side), wxIconBundle::FALLBACK_NEAREST_LARGER);
  wxBitmap bitmap(icon);
  // The bundle may return a larger icon than asked for, so any other width is scaled to a square
  // of the wanted side.
  if (bitmap.GetWidth() == side) return bitmap;
  return wxBitmap(bitmap.ConvertToImage().Scale(side, side, wxIMAGE_QUALITY_HIGH));
}

void CreateControl(wxDialog& window, const dialog::ControlTemplate& control) {
  const wxPoint at = window.ConvertDialogToPixels(wxPoint(control.x, control.y));
  const wxSize size = window.ConvertDialogToPixels(wxSize(control.width, control.height));
  const int id = WxId(control.id);
  const wxString text = ToWx(control.text);
  wxWindow* created = nullptr;
  switch (control.kind) {
    case dialog::CONTROL_PUSH_BUTTON:
      created = new wxButton(&window, id, text, at, size);
      break;
    case dialog::CONTROL_DEFAULT_BUTTON: {
      auto* button = new wxButton(&window, id, text, at, size);
      button->SetDefault();
      created = button;
      break;
    }
    case dialog::CONTROL_EDIT:
      // With this flag Enter raises a text-enter event instead of pressing the default button.
      created = new wxTextCtrl(&window, id, text, at, size, wxTE_PROCESS_ENTER);
      break;
    case dialog::CONTROL_LABEL:
      created = new wxStaticText(&window, id, text, at, size, wxALIGN_LEFT | wxST_NO_AUTORESIZE);
      break;
    case dialog::CONTROL_CENTRED_LABEL:
      created = new wxStaticText(&window, id, text, at, size, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
      break;
    case dialog::CONTROL_PROGRESS_BAR:
      created = new wxGauge(&window, id, 100, at, size, wxGA_HORIZONTAL | wxGA_SMOOTH);
      break;
    case dialog::CONTROL_ICON:
      // The shorter side keeps the icon square: a 40 by 30 slot gets a 30 pixel icon.
      created = new wxStaticBitmap(&window, id, IconBitmap(std::min(size.x, size.y)), at, size);
      break;
    case dialog::CONTROL_CHOICE:
      // The items come from the window that owns it.
      created = new wxChoice(&window, id, at, size);
      break;
    case dialog::CONTROL_CHECKBOX:
      created = new wxCheckBox(&window, id, text, at, size);
      break;
  }
  // Each kind needs a case above that sets the pointer, since it is dereferenced here. The control
  // can still take focus from the mouse.
  if (!control.tabStop) created->DisableFocusFromKeyboard();
  if (!control.visible) created->Hide();
}

}  // namespace

// Writes the low byte of each unit first to match the converter on any host: U+20AC becomes AC 20.
// The explicit length means no terminator is needed.
wxString ToWx(std::u16string_view text) {
  static wxMBConvUTF16LE utf16;
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return wxString(bytes.data(), utf16, bytes.size());
}

// Ids without a wx equivalent pass through unchanged, so FindWindow can look controls up by
// template id.
int WxId(int templateId) {
  switch (templateId) {
    case dialog::BUTTON_OK: return wxID_OK;
    case dialog::BUTTON_CANCEL: return wxID_CANCEL;
    case dialog::CONTROL_NO_ID: return wxID_ANY;
    default: return templateId;
  }
}

void CreateFromTemplate(wxDialog& window, wxWindow* parent, const dialog::DialogTemplate& dialogTemplate) {
  window.Create(parent, wxID_ANY, ToWx(dialogTemplate.caption));
  window.SetFont(TemplateFont(dialogTemplate.fontSize));
  window.SetClientSize(window.ConvertDialogToPixels(wxSize(dialogTemplate.width, dialogTemplate.height)));
  for (const dialog::ControlTemplate& control : dialogTemplate.controls) CreateControl(window, control);
}

const wxIconBundle& ApplicationIcons() {
  static const wxIconBundle icons = [] {
    // The PNG handler is added only if the program has not registered one already; wxImage then
    // owns it.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxIconBundle bundle;
    for (const app_icon::IconImage& image : app_icon::ICON_IMAGES) {
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap::NewFromPNGData(image.png, image.size));
      bundle.AddIcon(icon);
    }
    return bundle;
  }();
  return icons;
}
