/*
 * Flattens a dialog description into the 16-bit words of an extended dialog template.
 * BuildDialogTemplate writes the header and font first, then one item for each control, with class
 * and style from ClassOfControl. TemplateWriter appends the fields in call order, so the order of
 * the calls is the binary layout and a field moved or left out shifts what follows it.
 */
#include "app/win32/dialog_template.h"

#include <commctrl.h>

#include <string_view>

namespace win {

namespace {

// Positions are counted in words from the start of the vector, so the alignment it gives holds for
// the reader as long as the data itself starts on a DWORD boundary.
class TemplateWriter {
 public:
  void Word(WORD value) { words_.push_back(value); }
  // The low word goes first, the order a DWORD has in memory on Windows.
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  // Keeps the sign in 16 bits: -1 becomes 0xFFFF.
  void Short(int value) { Word(static_cast<WORD>(static_cast<short>(value))); }
  void Text(std::u16string_view text) {
    for (char16_t c : text) Word(static_cast<WORD>(c));
    Word(0);
  }
  void Text(const wchar_t* text) {
    for (; *text != L'\0'; ++text) Word(static_cast<WORD>(*text));
    Word(0);
  }
  // 0xFFFF where a string's first character would stand says that a resource number follows in
  // place of text.
  void Ordinal(WORD value) {
    Word(0xFFFF);
    Word(value);
  }
  // An odd count is two bytes past a DWORD boundary: 33 words get one zero word more, 34 stay as
  // they are.
  void AlignToDword() {
    if (words_.size() % 2 != 0) Word(0);
  }
  std::vector<WORD> Take() { return std::move(words_); }

 private:
  std::vector<WORD> words_;
};

}  // namespace

ControlClass ClassOfControl(const dialog::ControlTemplate& control) {
  DWORD style = WS_CHILD;
  if (control.visible) style |= WS_VISIBLE;
  if (control.tabStop) style |= WS_TABSTOP;
  switch (control.kind) {
    case dialog::CONTROL_PUSH_BUTTON: return {L"BUTTON", style | BS_PUSHBUTTON};
    case dialog::CONTROL_DEFAULT_BUTTON: return {L"BUTTON", style | BS_DEFPUSHBUTTON};
    case dialog::CONTROL_EDIT: return {L"EDIT", style | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL};
    case dialog::CONTROL_LABEL: return {L"STATIC", style | SS_LEFT | WS_GROUP};
    case dialog::CONTROL_CENTRED_LABEL: return {L"STATIC", style | SS_CENTER | WS_GROUP};
    case dialog::CONTROL_PROGRESS_BAR: return {PROGRESS_CLASSW, style | WS_BORDER};
    case dialog::CONTROL_ICON: return {L"STATIC", style | SS_ICON};
    case dialog::CONTROL_CHOICE: return {L"COMBOBOX", style | CBS_DROPDOWNLIST | WS_VSCROLL};
    case dialog::CONTROL_CHECKBOX: return {L"BUTTON", style | BS_AUTOCHECKBOX};
  }
  // Reached by a kind that no case above names: it becomes a plain static control.
  return {L"STATIC", style};
}

std::vector<WORD> BuildDialogTemplate(const dialog::DialogTemplate& dialog, DWORD style, DWORD exStyle) {
  TemplateWriter out;
  out.Word(1);       // version
  out.Word(0xFFFF);  // the extended template
  out.Dword(0);      // help id
  out.Dword(exStyle);
  // DS_SETFONT promises the size, weight, italic, character set and face fields written below, so
  // it is set whatever `style` holds.
  out.Dword(style | DS_SETFONT);
  // Must equal the number of items the loop below writes.
  out.Word(static_cast<WORD>(dialog.controls.size()));
  out.Short(0);
  out.Short(0);
  out.Short(dialog.width);
  out.Short(dialog.height);
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Text(dialog.caption);
  out.Word(static_cast<WORD>(dialog.fontSize));
  out.Word(0);       // weight
  out.Word(0x0100);  // not italic; character set 1 (the default)
  out.Text(L"MS Shell Dlg");
  for (const dialog::ControlTemplate& control : dialog.controls) {
    const ControlClass kind = ClassOfControl(control);
    const bool icon = control.kind == dialog::CONTROL_ICON;
    // A drop-down list's height includes its list.
    const int height = control.kind == dialog::CONTROL_CHOICE ? control.height + DROP_DOWN_HEIGHT : control.height;
    // The texts have varying lengths, so an item can end on an odd word; the next must start on a
    // DWORD boundary.
    out.AlignToDword();
    out.Dword(0);  // help id
    out.Dword(0);  // extended style
    out.Dword(kind.style);
    out.Short(control.x);
    out.Short(control.y);
    out.Short(control.width);
    // For a choice, a height of 14 is written as 94.
    out.Short(height);
    // An icon control names its icon by the id; the control itself has none.
    out.Dword(static_cast<DWORD>(icon ? -1 : control.id));
    out.Text(kind.windowClass);
    if (icon) {
      out.Ordinal(static_cast<WORD>(control.id));
    } else {
      out.Text(control.text);
    }
    out.Word(0);  // no creation data
  }
  return out.Take();
}

}  // namespace win
