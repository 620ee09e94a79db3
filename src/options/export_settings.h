// The export options resolved from their text into the values the writers
// use, checked once for the command line, the dialogs and Python alike: each
// value on its own, then together by the table's rules (what an option
// applies to, what it needs, what it contradicts).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "export/settings.h"
#include "options/option_table.h"

namespace options {

// The format's name as the table spells it ("classic", "csv"...).
std::string_view FormatName(OutputFormat format);

// The OptionFormats bit of `format`.
unsigned FormatBit(OutputFormat format);

// Resolves `values` (defaults for what is missing) into `settings`. Refuses,
// with a message in `error` that names the option as `wording` says
// ("--channels" or "Channels"): a value the option does not take, an option
// given (other than at its default) where it does not apply ("--channels does
// not apply to --format classic"), one given without the option it needs
// ("--format none needs --plot") and options that contradict each other.
bool ResolveSettings(const OptionValues& values, ExportSettings& settings, std::string& error,
                     OptionWording wording = OptionWording::CommandLine);

// Whether `value` is one that option `name` takes on its own, whatever the
// other options (a stored value, checked before the set is).
bool CheckOptionValue(std::string_view name, std::string_view value, std::string& error,
                      OptionWording wording = OptionWording::CommandLine);

}  // namespace options
