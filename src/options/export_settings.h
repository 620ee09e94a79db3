// The export options resolved from their text into the values the writers
// use, checked once for the command line and the dialogs alike.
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
};

inline constexpr std::uint64_t kExcelMaxRows = 1048575;  // Excel's 1,048,576 rows less the header line

// The format's name as the table spells it ("classic", "csv"...).
std::string_view FormatName(OutputFormat format);

// Resolves `values` (defaults for what is missing) into `settings`. On a
// value that cannot be used returns false and puts into `error` a message
// that names the option ("--decimal , needs --delimiter ; or tab").
bool ResolveSettings(const OptionValues& values, ExportSettings& settings, std::string& error);

}  // namespace options
