// The dialog templates, string and icon compiled into the Windows program
// agree with the dialog logic's description of the same dialogs.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/dialog_logic.h"
#include "app/options_window_logic.h"
#include "app/win32/dialog_template.h"

namespace {

// A resource named by number, as "#N".
std::u16string OrdinalName(unsigned number) {
  std::u16string name = u"#";
  for (char digit : std::to_string(number)) name.push_back(static_cast<char16_t>(digit));
  return name;
}

// A reader of the words of a compiled DLGTEMPLATEEX.
class TemplateReader {
 public:
  explicit TemplateReader(const std::uint8_t* bytes) : bytes_(bytes) {}
  std::uint16_t Word() {
    std::uint16_t value;
    std::memcpy(&value, bytes_ + at_, 2);
    at_ += 2;
    return value;
  }
  std::uint32_t Dword() {
    std::uint32_t value;
    std::memcpy(&value, bytes_ + at_, 4);
    at_ += 4;
    return value;
  }
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  std::uint8_t Byte() { return bytes_[at_++]; }
  std::u16string String() {
    std::u16string text;
    for (std::uint16_t c; (c = Word()) != 0;) text.push_back(static_cast<char16_t>(c));
    return text;
  }
  // A name or an ordinal: an ordinal is given as "#N", none as "".
  std::u16string NameOrOrdinal() {
    std::uint16_t first;
    std::memcpy(&first, bytes_ + at_, 2);
    if (first == 0) {
      at_ += 2;
      return u"";
    }
    if (first == 0xFFFF) {
      at_ += 2;
      return OrdinalName(Word());
    }
    return String();
  }
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
  void Skip(std::size_t count) { at_ += count; }

 private:
  const std::uint8_t* bytes_;
  std::size_t at_ = 0;
};

struct CompiledControl {
  DWORD style;
  short x, y, cx, cy;
  std::uint32_t id;
  std::u16string windowClass;
  std::u16string text;
};

struct CompiledDialog {
  DWORD style;
  DWORD exStyle;
  short cx, cy;
  std::u16string caption;
  int fontSize;
  std::u16string typeface;
  std::vector<CompiledControl> controls;
};

CompiledDialog ReadDialog(const void* bytes) {
  TemplateReader in(static_cast<const std::uint8_t*>(bytes));
  CompiledDialog dialog;
  EXPECT_EQ(in.Word(), 1);       // version
  EXPECT_EQ(in.Word(), 0xFFFF);  // the extended template
  in.Dword();                    // help id
  dialog.exStyle = in.Dword();
  dialog.style = in.Dword();
  const std::uint16_t count = in.Word();
  in.Short();
  in.Short();
  dialog.cx = in.Short();
  dialog.cy = in.Short();
  EXPECT_EQ(in.NameOrOrdinal(), u"");  // menu
  EXPECT_EQ(in.NameOrOrdinal(), u"");  // class
  dialog.caption = in.String();
  dialog.fontSize = in.Word();
  in.Word();  // weight
  in.Byte();  // italic
  in.Byte();  // character set
  dialog.typeface = in.String();
  for (std::uint16_t i = 0; i < count; ++i) {
    in.AlignToDword();
    CompiledControl control;
    in.Dword();  // help id
    in.Dword();  // extended style
    control.style = in.Dword();
    control.x = in.Short();
    control.y = in.Short();
    control.cx = in.Short();
    control.cy = in.Short();
    control.id = in.Dword();
    control.windowClass = in.NameOrOrdinal();
    control.text = in.NameOrOrdinal();
    in.Skip(in.Word());  // creation data
    dialog.controls.push_back(control);
  }
  return dialog;
}

CompiledDialog LoadDialog(int id) {
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
  EXPECT_NE(resource, nullptr) << "dialog " << id;
  if (resource == nullptr) return {};
  return ReadDialog(LockResource(LoadResource(nullptr, resource)));
}

// The window class and style the resource compiler gives a control of
// `kind`, from the statement (PUSHBUTTON, EDITTEXT, LTEXT...) that makes it.
std::pair<std::u16string, DWORD> ClassAndStyle(const dialog::ControlTemplate& control) {
  DWORD style = WS_CHILD;
  if (control.visible) style |= WS_VISIBLE;
  if (control.tabStop) style |= WS_TABSTOP;
  switch (control.kind) {
    case dialog::CONTROL_PUSH_BUTTON: return {u"BUTTON", style | BS_PUSHBUTTON};
    case dialog::CONTROL_DEFAULT_BUTTON: return {u"BUTTON", style | BS_DEFPUSHBUTTON};
    case dialog::CONTROL_EDIT: return {u"EDIT", style | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL};
    case dialog::CONTROL_LABEL: return {u"STATIC", style | SS_LEFT | WS_GROUP};
    case dialog::CONTROL_CENTRED_LABEL: return {u"STATIC", style | SS_CENTER | WS_GROUP};
    case dialog::CONTROL_PROGRESS_BAR: return {u"MSCTLS_PROGRESS32", style | WS_BORDER};
    case dialog::CONTROL_ICON: return {u"STATIC", style | SS_ICON};
    case dialog::CONTROL_CHOICE: return {u"COMBOBOX", style | CBS_DROPDOWNLIST | WS_VSCROLL};
    case dialog::CONTROL_CHECKBOX: return {u"BUTTON", style | BS_AUTOCHECKBOX};
  }
  return {};
}

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// A window class as the system sees it: names without case, and the
// predefined classes also by their ordinals.
std::u16string ClassName(std::u16string name) {
  if (name == OrdinalName(0x80)) return u"BUTTON";
  if (name == OrdinalName(0x81)) return u"EDIT";
  if (name == OrdinalName(0x82)) return u"STATIC";
  for (char16_t& c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return name;
}

void ExpectSameDialog(const dialog::DialogTemplate& expected, DWORD style, DWORD exStyle) {
  SCOPED_TRACE(Narrow(expected.caption));
  const CompiledDialog compiled = LoadDialog(expected.id);
  EXPECT_EQ(compiled.style, style);
  EXPECT_EQ(compiled.exStyle, exStyle);
  EXPECT_EQ(compiled.caption, expected.caption);
  EXPECT_EQ(compiled.cx, expected.width);
  EXPECT_EQ(compiled.cy, expected.height);
  EXPECT_EQ(compiled.fontSize, expected.fontSize);
  EXPECT_EQ(compiled.typeface, u"MS Shell Dlg");
  ASSERT_EQ(compiled.controls.size(), expected.controls.size());
  for (std::size_t i = 0; i < compiled.controls.size(); ++i) {
    const CompiledControl& got = compiled.controls[i];
    const dialog::ControlTemplate& want = expected.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " " + Narrow(want.text));
    // An icon control names its icon by the id; the control itself has none.
    const bool icon = want.kind == dialog::CONTROL_ICON;
    EXPECT_EQ(static_cast<std::int32_t>(got.id), icon ? -1 : want.id);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.width);
    EXPECT_EQ(got.cy, want.height);
    const auto [windowClass, controlStyle] = ClassAndStyle(want);
    EXPECT_EQ(ClassName(got.windowClass), windowClass);
    // The version line of the About box shows '&' as it is.
    const DWORD noPrefix = want.text.starts_with(u"Tarnwick, Version") ? SS_NOPREFIX : 0;
    EXPECT_EQ(got.style, controlStyle | noPrefix) << std::hex << got.style;
    EXPECT_EQ(got.text, icon ? OrdinalName(static_cast<unsigned>(want.id)) : std::u16string(want.text));
  }
}

constexpr DWORD kModalFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;

TEST(WindowsResources, MainDialogTemplate) {
  ExpectSameDialog(dialog::MAIN_DIALOG, kModalFrame | WS_VISIBLE, WS_EX_APPWINDOW);
}

TEST(WindowsResources, TipDialogTemplate) { ExpectSameDialog(dialog::TIP_DIALOG, kModalFrame | WS_CLIPSIBLINGS, 0); }

TEST(WindowsResources, AboutBoxTemplate) { ExpectSameDialog(dialog::ABOUT_DIALOG, kModalFrame, 0); }

// A template built at run time reads back as the resource compiler's own of
// the same dialog (the About box's version line alone asks for SS_NOPREFIX).
TEST(WindowsResources, TemplatesBuiltAtRunTimeMatchTheCompiledOnes) {
  const struct {
    const dialog::DialogTemplate* dialog;
    DWORD style, exStyle;
  } cases[] = {
      {&dialog::MAIN_DIALOG, kModalFrame | WS_VISIBLE, WS_EX_APPWINDOW},
      {&dialog::TIP_DIALOG, kModalFrame | WS_CLIPSIBLINGS, 0},
      {&dialog::ABOUT_DIALOG, kModalFrame, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.dialog->caption));
    const std::vector<WORD> words = win::BuildDialogTemplate(*c.dialog, c.style, c.exStyle);
    const CompiledDialog built = ReadDialog(words.data());
    const CompiledDialog compiled = LoadDialog(c.dialog->id);
    EXPECT_EQ(built.style, compiled.style);
    EXPECT_EQ(built.exStyle, compiled.exStyle);
    EXPECT_EQ(std::tie(built.cx, built.cy, built.caption, built.fontSize, built.typeface),
              std::tie(compiled.cx, compiled.cy, compiled.caption, compiled.fontSize, compiled.typeface));
    ASSERT_EQ(built.controls.size(), compiled.controls.size());
    for (std::size_t i = 0; i < built.controls.size(); ++i) {
      const CompiledControl& a = built.controls[i];
      const CompiledControl& b = compiled.controls[i];
      SCOPED_TRACE("control " + std::to_string(i));
      EXPECT_EQ(std::tie(a.x, a.y, a.cx, a.cy, a.id, a.text), std::tie(b.x, b.y, b.cx, b.cy, b.id, b.text));
      EXPECT_EQ(ClassName(a.windowClass), ClassName(b.windowClass));
      const DWORD noPrefix = ClassName(b.windowClass) == u"STATIC" ? SS_NOPREFIX : 0;
      EXPECT_EQ(a.style, b.style & ~noPrefix) << std::hex << a.style;
    }
  }
}

// The Options window's drop-down lists and check boxes, built from the
// options table.
TEST(WindowsResources, OptionsWindowTemplate) {
  const dialog::DialogTemplate& options = dialog::OptionsWindow().Template();
  const std::vector<WORD> words = win::BuildDialogTemplate(options);
  const CompiledDialog built = ReadDialog(words.data());
  EXPECT_EQ(built.style, kModalFrame);
  EXPECT_EQ(built.caption, u"Options");
  ASSERT_EQ(built.controls.size(), options.controls.size());
  for (const dialog::OptionRow& row : dialog::OptionsWindow().Rows()) {
    SCOPED_TRACE(std::string(row.tableEntry->name));
    const auto at = dialog::FindControl(options, row.controlId) - options.controls.data();
    const CompiledControl& control = built.controls[static_cast<std::size_t>(at)];
    EXPECT_EQ(control.id, static_cast<std::uint32_t>(row.controlId));
    switch (row.tableEntry->kind) {
      case options::OptionKind::Choice:
        EXPECT_EQ(ClassName(control.windowClass), u"COMBOBOX");
        EXPECT_EQ(control.style & 0xF, static_cast<DWORD>(CBS_DROPDOWNLIST));
        EXPECT_EQ(control.cy, options.controls[static_cast<std::size_t>(at)].height + win::DROP_DOWN_HEIGHT);
        break;
      case options::OptionKind::Text:
        EXPECT_EQ(ClassName(control.windowClass), u"EDIT");
        break;
      case options::OptionKind::Flag:
        EXPECT_EQ(ClassName(control.windowClass), u"BUTTON");
        EXPECT_EQ(control.style & 0xF, static_cast<DWORD>(BS_AUTOCHECKBOX));
        break;
    }
    EXPECT_TRUE((control.style & WS_TABSTOP) != 0);
  }
}

// Read as the resource data, not through user32: loading user32 would make
// Wine set up a desktop for the test, which takes seconds.
TEST(WindowsResources, AboutItemStringAndIcon) {
  // Strings are stored sixteen to a block, each counted, not terminated.
  const unsigned block = IDS_ABOUTBOX / 16 + 1;
  HRSRC strings = FindResourceW(nullptr, MAKEINTRESOURCEW(block), MAKEINTRESOURCEW(6) /* RT_STRING */);
  ASSERT_NE(strings, nullptr);
  const auto* words = static_cast<const std::uint16_t*>(LockResource(LoadResource(nullptr, strings)));
  for (unsigned skip = IDS_ABOUTBOX % 16; skip > 0; --skip) words += 1 + *words;
  const std::u16string text(reinterpret_cast<const char16_t*>(words + 1), *words);
  EXPECT_EQ(text, dialog::ABOUT_MENU_TEXT);

  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */),
            nullptr);
}

}  // namespace
