// The export options resolved from their text into the values the writers
// use, checked once for the command line, the dialogs and Python alike: each
// value on its own, then together by the table's rules (what an option
// applies to, what it needs, what it contradicts).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "options/option_table.h"

namespace options {

enum class OutputFormat { Classic, Csv, Npz, Mat, Wav, None };

struct ExportSettings {
  OutputFormat format = OutputFormat::Classic;
  char delimiter = ',';             // '\t' for "tab"
  char decimalMark = '.';
  std::string channels;             // as typed; empty: every channel
  std::optional<double> from;       // seconds
  std::optional<double> to;         // seconds
  std::uint64_t maxRows = 0;        // data rows per csv part; 0: no parts
  bool overwrite = false;
  OptionWording wording = OptionWording::CommandLine;  // how messages name an option
  std::string plot = "none";        // the picture's kind as the table spells it; "none": no picture
  std::string plotSize = "1200x800";  // as typed, read by the picture (options/picture_settings.h)

  bool Picture() const { return plot != "none"; }
};

inline constexpr std::uint64_t kExcelMaxRows = 1048575;  // Excel's 1,048,576 rows less the header line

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
