#include "options/option_table.h"

#include <algorithm>
#include <array>

#include "export/formats.h"

namespace options {

namespace {

using namespace std::string_view_literals;

constexpr std::array kDelimiters = {","sv, ";"sv, "tab"sv};
constexpr std::array kDecimals = {"."sv, ","sv};
constexpr std::array kPlots = {"none"sv, "png"sv, "svg"sv, "pdf"sv};

constexpr std::array kTable = {
    OptionSpec{"format", "", "Format", OptionKind::Choice, exports::kExportFormatNames, "classic", "FORMAT",
               exports::kFormatHelp},
    OptionSpec{"delimiter", "", "Delimiter", OptionKind::Choice, kDelimiters, ",", "SEP",
               "Separator between the columns of the csv format: , or ; or tab"},
    OptionSpec{"decimal", "", "Decimal mark", OptionKind::Choice, kDecimals, ".", "MARK",
               "Decimal mark of the csv format: . or , (a comma needs another delimiter than the comma)"},
    OptionSpec{"channels", "", "Channels", OptionKind::Text, {}, "", "LIST",
               "Only these channels, as --info names them, e.g. CH1,CH3,D0-D7,F2 (not for classic)"},
    OptionSpec{"from", "", "From (s)", OptionKind::Text, {}, "", "T",
               "Only samples at or after T seconds (not for classic)"},
    OptionSpec{"to", "", "To (s)", OptionKind::Text, {}, "", "T",
               "Only samples at or before T seconds (not for classic)"},
    OptionSpec{"max-rows", "", "Rows per file", OptionKind::Text, {}, "", "N",
               "Split each csv file into parts of at most N data rows"},
    OptionSpec{"excel", "", "Parts that fit Excel", OptionKind::Flag, {}, "0", "",
               "Split each csv file into parts that Excel opens whole (--max-rows 1048575)"},
    OptionSpec{"overwrite", "", "Replace existing files", OptionKind::Flag, {}, "0", "",
               "Replace output files that exist already (new formats only; classic files are appended to)"},
    OptionSpec{"plot", "", "Picture", OptionKind::Choice, kPlots, "none", "KIND",
               "Also draw the capture into NAME.png, NAME.svg or NAME.pdf beside the data (Windows: png only)",
               IN_COMMAND_LINE},
    OptionSpec{"plot-size", "", "Picture size (px)", OptionKind::Text, {}, "1200x800", "WxH",
               "Size of the picture in pixels", IN_COMMAND_LINE},
    OptionSpec{"recurse", "r", "Folders: their subfolders too", OptionKind::Flag, {}, "0", "",
               "A folder given or dropped converts the files of its subfolders too"},
    OptionSpec{"jobs", "j", "Jobs at once", OptionKind::Text, {}, "1", "N",
               "Run up to N jobs at once (0: one per processor)", IN_COMMAND_LINE},
};

}  // namespace

std::span<const OptionSpec> OptionTable() { return kTable; }

const OptionSpec* FindOption(std::string_view name) {
  const auto found = std::find_if(kTable.begin(), kTable.end(), [name](const OptionSpec& s) { return s.name == name; });
  return found == kTable.end() ? nullptr : &*found;
}

std::string_view OptionValue(const OptionValues& values, std::string_view name) {
  if (const auto found = values.find(name); found != values.end()) return found->second;
  const OptionSpec* tableEntry = FindOption(name);
  return tableEntry != nullptr ? tableEntry->defaultValue : std::string_view{};
}

std::string HelpWithDefault(const OptionSpec& tableEntry) {
  std::string help(tableEntry.help);
  if (tableEntry.kind != OptionKind::Flag && !tableEntry.defaultValue.empty()) {
    help += " (default: " + std::string(tableEntry.defaultValue) + ")";
  }
  return help;
}

std::string HowToSet(std::string_view name, OptionWording wording) {
  const OptionSpec* tableEntry = FindOption(name);
  if (tableEntry == nullptr) return {};
  const bool flag = tableEntry->kind == OptionKind::Flag;
  if (wording == OptionWording::CommandLine) return "add --" + std::string(name);
  return (flag ? "tick " : "set ") + std::string(tableEntry->label) + " in Options";
}

bool IsAcceptedValue(const OptionSpec& tableEntry, std::string_view value) {
  switch (tableEntry.kind) {
    case OptionKind::Choice:
      return std::find(tableEntry.choices.begin(), tableEntry.choices.end(), value) != tableEntry.choices.end();
    case OptionKind::Flag: return value == "0" || value == "1";
    case OptionKind::Text: return true;
  }
  return false;
}

}  // namespace options
