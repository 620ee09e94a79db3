// The conversion options beyond the classic output, described once as data.
// The command line's flags, both dialogs' Options windows and the options
// store are all built from this table, so they cannot drift apart.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "base/wording.h"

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

// The outputs an option applies to, one bit per format (in the order of
// options::OutputFormat) and one for the picture.
enum OptionFormats : unsigned {
  FOR_CLASSIC = 1,
  FOR_CSV = 2,
  FOR_NPZ = 4,
  FOR_MAT = 8,
  FOR_WAV = 16,
  FOR_NONE = 32,
  FOR_PARQUET = 64,
  FOR_HDF5 = 128,
  FOR_SIGROK = 256,
  FOR_PICTURE = 1u << 16,  // applies to a run that draws a picture, whatever its format (above every format's bit)
  FOR_NEW_FORMATS = FOR_CSV | FOR_NPZ | FOR_MAT | FOR_WAV | FOR_NONE | FOR_PARQUET | FOR_HDF5 | FOR_SIGROK,
  FOR_EVERY_FORMAT = FOR_CLASSIC | FOR_NEW_FORMATS,
};

// Another option that must be given along: when this option has `value`
// (empty: any value but its default), `option` must not be at its default.
struct OptionNeed {
  std::string_view value;
  std::string_view option;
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
  unsigned formats = FOR_EVERY_FORMAT;  // OptionFormats where giving it has a meaning
  OptionNeed needs{};                   // another option it needs
  std::string_view conflictsWith{};     // an option that must not be given along with it
  bool manyFiles = false;               // about a run of many files: no meaning for one file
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


// Python's keyword for an option: "max_rows" for max-rows, "from_" for from.
std::string PythonKeyword(std::string_view name);

// The words that turn `name` on (a Flag) or ask for it to be set (any other
// kind), in `wording`.
std::string HowToSet(std::string_view name, OptionWording wording);

// How a message names an option: "--channels", the dialog's label
// ("Channels") or Python's keyword ("channels=").
std::string OptionCalled(std::string_view name, OptionWording wording);

// The option's help sentence, with what it applies to ("csv only", "needs
// --plot") and its default value where it has one worth naming (not a
// Flag's): what --help, the tooltips and the manual page show.
std::string HelpWithDefault(const OptionSpec& tableEntry);

// Whether `value` may be given to `tableEntry` as it stands (a Choice among its
// choices, a Flag "0" or "1"); Text is checked when settings are resolved.
bool IsAcceptedValue(const OptionSpec& tableEntry, std::string_view value);

}  // namespace options
