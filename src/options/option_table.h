// The conversion options beyond the classic output, described once as data.
// The command line's flags, both dialogs' Options windows and the options
// store are all built from this table, so they cannot drift apart.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace options {

enum class OptionKind {
  Choice,  // one of `choices`
  Text,    // free text, checked when the settings are resolved
  Flag,    // on or off: "1" or "0"
};

// Where an option is offered.
enum OptionPlaces : unsigned {
  IN_COMMAND_LINE = 1,
  IN_DIALOG = 2,
  EVERYWHERE = IN_COMMAND_LINE | IN_DIALOG,
};

struct OptionSpec {
  std::string_view name;       // the long flag without "--", and the store's key
  std::string_view shortName;  // a one-letter flag without "-", or empty
  std::string_view label;      // the dialog's label
  OptionKind kind = OptionKind::Text;
  std::span<const std::string_view> choices;  // Choice: the values offered, in order
  std::string_view defaultValue;              // as text; a Flag's is "0"
  std::string_view valueName;                 // the command line's placeholder ("FORMAT", "T")
  std::string_view help;                      // one sentence
  unsigned places = EVERYWHERE;
};

// Every option, in the order the help text and the dialogs show them.
std::span<const OptionSpec> OptionTable();

// The option of that name, or nullptr.
const OptionSpec* FindOption(std::string_view name);

// Option values as text, by option name. A name that is missing has its
// default.
using OptionValues = std::map<std::string, std::string, std::less<>>;

// The value of `name` in `values`, or its default.
std::string_view OptionValue(const OptionValues& values, std::string_view name);

// How a message tells the user to set an option: as the command line's flag
// ("add --overwrite") or as the dialog's control ("tick Replace existing files
// in Options").
enum class OptionWording { CommandLine, Dialog };

// The words that turn `name` on (a Flag) or ask for it to be set (any other
// kind), in `wording`.
std::string HowToSet(std::string_view name, OptionWording wording);

// The option's help sentence, with its default value where it has one
// worth naming (not a Flag's): what --help and the manual page show.
std::string HelpWithDefault(const OptionSpec& tableEntry);

// Whether `value` may be given to `tableEntry` as it stands (a Choice among its
// choices, a Flag "0" or "1"); Text is checked when settings are resolved.
bool IsAcceptedValue(const OptionSpec& tableEntry, std::string_view value);

}  // namespace options
