/*
 * Lays out the Options window from the options table and checks the values entered in it.
 * OptionsWindowLayout picks the rows, converts their labels, places the controls from top to
 * bottom and wraps them in a template that points into its own vectors. CheckOptions resolves the
 * values as a whole, and OfferedChoices narrows a list to what can be written. Utf16FromUtf8
 * serves both the labels and the messages.
 */
#include "app/options_window_logic.h"

#include "options/export_settings.h"
#include "plot/picture_settings.h"

namespace dialog {

namespace {

// The grid of the window, in dialog units.
constexpr int MARGIN = 7;
constexpr int ROW_HEIGHT = 16;
constexpr int FIELD_HEIGHT = 12;
constexpr int LABEL_WIDTH = 72;
constexpr int FIELD_X = MARGIN + LABEL_WIDTH + 4;
constexpr int CHOICE_WIDTH = 60;
constexpr int FIELD_WIDTH = 120;
constexpr int WINDOW_WIDTH = FIELD_X + FIELD_WIDTH + MARGIN;
constexpr int BUTTON_WIDTH = 50;
constexpr int BUTTON_HEIGHT = 14;
constexpr int FONT_SIZE = 10;

ControlKind KindOf(options::OptionKind kind) {
  switch (kind) {
    case options::OptionKind::Choice: return CONTROL_CHOICE;
    case options::OptionKind::Flag: return CONTROL_CHECKBOX;
    case options::OptionKind::Text: break;
  }
  return CONTROL_EDIT;
}

}  // namespace

OptionsWindowLayout::OptionsWindowLayout(std::span<const options::OptionSpec> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The id follows the place in the whole table, not among the rows, so skipped options leave
    // gaps: the option at index 5 gets 1105 whatever comes before it. The row keeps a pointer, so
    // the table must outlive the layout.
    if ((table[i].places & options::IN_DIALOG) != 0) rows_.push_back({&table[i], IDC_OPTION_FIRST + static_cast<int>(i)});
  }
  // The texts first: the controls point into them, so they must not move.
  texts_.reserve(rows_.size());
  for (const OptionRow& row : rows_) texts_.push_back(Utf16FromUtf8(row.tableEntry->label));
  int y = MARGIN;
  for (std::size_t i = 0; i < rows_.size(); ++i, y += ROW_HEIGHT) {
    const ControlKind kind = KindOf(rows_[i].tableEntry->kind);
    const std::u16string_view label = texts_[i];
    if (kind == CONTROL_CHECKBOX) {
      // A check box shows its own text, so it takes the field column and gets no separate label.
      controls_.push_back({rows_[i].controlId, kind, label, FIELD_X, y, FIELD_WIDTH, FIELD_HEIGHT, true, true});
      continue;
    }
    controls_.push_back({CONTROL_NO_ID, CONTROL_LABEL, label, MARGIN, y + 2, LABEL_WIDTH, FIELD_HEIGHT - 2, false, true});
    const int width = kind == CONTROL_CHOICE ? CHOICE_WIDTH : FIELD_WIDTH;
    controls_.push_back({rows_[i].controlId, kind, u"", FIELD_X, y, width, FIELD_HEIGHT, true, true});
  }
  // Takes back the gap under the last field so that exactly one margin is left. With three rows y
  // ends at 55 and the last field at 51, which puts the buttons at 58 and makes the window 79
  // high.
  const int buttonsY = y + MARGIN - (ROW_HEIGHT - FIELD_HEIGHT);
  const int cancelX = WINDOW_WIDTH - MARGIN - BUTTON_WIDTH;
  controls_.push_back({BUTTON_OK, CONTROL_DEFAULT_BUTTON, u"OK", cancelX - 4 - BUTTON_WIDTH, buttonsY, BUTTON_WIDTH,
                       BUTTON_HEIGHT, true, true});
  controls_.push_back(
      {BUTTON_CANCEL, CONTROL_PUSH_BUTTON, u"Cancel", cancelX, buttonsY, BUTTON_WIDTH, BUTTON_HEIGHT, true, true});
  // The template holds a span over controls_, so it is made after the last push_back; a later one
  // could move the controls away from under it.
  template_ = {IDD_OPTIONS, OPTIONS_CAPTION, WINDOW_WIDTH, buttonsY + BUTTON_HEIGHT + MARGIN, FONT_SIZE, controls_};
}

const OptionsWindowLayout& OptionsWindow() {
  static const OptionsWindowLayout layout(options::OptionTable());
  return layout;
}

bool CheckOptions(const options::OptionValues& values, std::u16string& message) {
  constexpr options::OptionWording kWording = options::OptionWording::Dialog;
  options::ExportSettings settings;
  options::PictureSettings picture;
  std::string error;
  if (options::ResolveSettings(values, settings, error, kWording) &&
      options::ResolvePicture(settings, picture, error, kWording)) {
    return true;
  }
  message = Utf16FromUtf8(error);
  return false;
}

std::vector<std::string_view> OfferedChoices(const options::OptionSpec& tableEntry) {
  std::vector<std::string_view> offered;
  for (const std::string_view choice : tableEntry.choices) {
    plot::PlotFormat format = plot::PlotFormat::None;
    // Only the option named plot is filtered, and a choice of it that does not parse as a picture
    // format stays in the list.
    const bool picture = tableEntry.name == "plot" && plot::ParsePlotFormat(choice, format);
    if (!picture || plot::CanWritePlotFormat(format)) offered.push_back(choice);
  }
  return offered;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or a lead that
    // UTF-8 does not have.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and points past the Unicode range. The bytes C0 80 decode
    // to 0, below the 0x80 that two bytes must reach, and so become two U+FFFD.
    valid = valid && point >= smallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    if (!valid) {
      out.push_back(u'\uFFFD');
      // Moves on by one byte only, so that a good character right after a broken lead is still
      // read.
      ++i;
      continue;
    }
    if (point >= 0x10000) {
      // Splits the point into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D
      // and 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(point));
    }
    i += static_cast<std::size_t>(length);
  }
  return out;
}

}  // namespace dialog
