// The Options window of both dialogs, built from the options table without a
// toolkit: one row per option offered in the dialogs (a label and a
// drop-down list for a choice, a label and a text field for text, a check
// box for a flag), OK and Cancel; and the check its OK makes. A front end
// creates the controls from the template, fills them from the rows, and
// differs from the other only in the control calls.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_logic.h"
#include "options/option_table.h"

namespace dialog {

inline constexpr std::u16string_view OPTIONS_CAPTION = u"Options";

// One option of the window and the id of its control.
struct OptionRow {
  const options::OptionSpec* tableEntry;
  int controlId;
};

class OptionsWindowLayout {
 public:
  // The rows of `table` offered in the dialogs, in table order.
  explicit OptionsWindowLayout(std::span<const options::OptionSpec> table);
  OptionsWindowLayout(const OptionsWindowLayout&) = delete;
  OptionsWindowLayout& operator=(const OptionsWindowLayout&) = delete;

  const DialogTemplate& Template() const { return template_; }
  std::span<const OptionRow> Rows() const { return rows_; }

 private:
  std::vector<std::u16string> texts_;  // the labels the template's controls point into
  std::vector<ControlTemplate> controls_;
  std::vector<OptionRow> rows_;
  DialogTemplate template_;
};

// The window of the program's own options table, made once.
const OptionsWindowLayout& OptionsWindow();

// The check of OK: true when `values` resolve (the options and the picture,
// as the command line resolves them); else the refusal's message, naming the
// options by their labels.
bool CheckOptions(const options::OptionValues& values, std::u16string& message);

// The choices a row's list offers: the table's, less the picture kinds this
// build does not draw (Windows: png only).
std::vector<std::string_view> OfferedChoices(const options::OptionSpec& tableEntry);

// UTF-8 text (the options' values) as UTF-16 for the controls; a malformed
// byte becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace dialog
