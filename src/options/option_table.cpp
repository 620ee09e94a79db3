/*
 * Holds the table of export options and answers from it: what an option's value is, whether a text
 * fits it, and how messages, hints and help name it. Lookups scan the table by name and return
 * pointers or views into its static storage. The help notes are built from the same `formats`,
 * `needs` and `conflictsWith` fields that CheckTableRules enforces, so editing an entry changes
 * both what is refused and what the help says.
 */
#include "options/option_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "export/formats.h"

namespace options {

namespace {

using namespace std::string_view_literals;

// ResolveValues turns the word "tab" into a tab character and takes the first character of any
// other choice, so a new delimiter of several characters would need handling there.
constexpr std::array kDelimiters = {","sv, ";"sv, "tab"sv};
constexpr std::array kDecimals = {"."sv, ","sv};
constexpr std::array kPlots = {"none"sv, "png"sv, "svg"sv, "pdf"sv};
constexpr std::array kCompressions = {"none"sv, "gzip"sv};

// Defaults do not pass through IsAcceptedValue when an option is missing, so each must be valid by
// itself, and those of delimiter and decimal must not be empty. The order matters as well:
// CheckTableRules walks the entries from the top and reports the first rule broken.
constexpr std::array kTable = {
    OptionSpec{"format", "", "Format", OptionKind::Choice, exports::kExportFormatNames, "classic", "FORMAT",
               exports::kFormatHelp, EVERYWHERE, FOR_EVERY_FORMAT, {"none", "plot"}},
    OptionSpec{"delimiter", "", "Delimiter", OptionKind::Choice, kDelimiters, ",", "SEP",
               "Separator between the columns of the csv format: , or ; or tab", EVERYWHERE, FOR_CSV},
    OptionSpec{"decimal", "", "Decimal mark", OptionKind::Choice, kDecimals, ".", "MARK",
               "Decimal mark of the csv format: . or , where a comma needs another delimiter than the comma",
               EVERYWHERE, FOR_CSV},
    OptionSpec{"channels", "", "Channels", OptionKind::Text, {}, "", "LIST",
               "Only these channels, as --info names them, e.g. CH1,CH3,D0-D7,F2", EVERYWHERE,
               FOR_NEW_FORMATS | FOR_PICTURE},
    OptionSpec{"from", "", "From (s)", OptionKind::Text, {}, "", "T", "Only samples at or after T seconds",
               EVERYWHERE, FOR_NEW_FORMATS | FOR_PICTURE},
    OptionSpec{"to", "", "To (s)", OptionKind::Text, {}, "", "T", "Only samples at or before T seconds",
               EVERYWHERE, FOR_NEW_FORMATS | FOR_PICTURE},
    OptionSpec{"max-rows", "", "Rows per file", OptionKind::Text, {}, "", "N",
               "Split each csv file into parts of at most N data rows", EVERYWHERE, FOR_CSV},
    OptionSpec{"excel", "", "Parts that fit Excel", OptionKind::Flag, {}, "0", "",
               "Split each csv file into parts that Excel opens whole (--max-rows 1048575)", EVERYWHERE, FOR_CSV,
               {}, "max-rows"},
    OptionSpec{"compression", "", "Compression", OptionKind::Choice, kCompressions, "none", "KIND",
               "Compress the data: none, or gzip (deflate); smaller files, written more slowly", EVERYWHERE,
               FOR_PARQUET | FOR_HDF5},
    OptionSpec{"overwrite", "", "Replace existing files", OptionKind::Flag, {}, "0", "",
               "Replace output files that exist already; classic files: a capture's trace files are appended to, a log's NAME.csv is replaced", EVERYWHERE,
               FOR_NEW_FORMATS | FOR_PICTURE},
    OptionSpec{"plot", "", "Picture", OptionKind::Choice, kPlots, "none", "KIND",
               "Also draw the capture into NAME.png, NAME.svg or NAME.pdf beside the data; png only on Windows"},
    OptionSpec{"plot-size", "", "Picture size (px)", OptionKind::Text, {}, "1200x800", "WxH",
               "Size of the picture in pixels", EVERYWHERE, FOR_EVERY_FORMAT, {"", "plot"}},
    OptionSpec{"recurse", "r", "Folders: their subfolders too", OptionKind::Flag, {}, "0", "",
               "A folder given or dropped converts the files of its subfolders too", EVERYWHERE, FOR_EVERY_FORMAT,
               {}, "", true},
    OptionSpec{"jobs", "j", "Jobs at once", OptionKind::Text, {}, "1", "N",
               "Run up to N jobs at once (0: one per processor)", IN_COMMAND_LINE, FOR_EVERY_FORMAT, {}, "", true},
};

// The names of the formats in `formats`: "csv", "npz and mat", "csv, npz and mat".
std::string FormatsNamed(unsigned formats) {
  std::vector<std::string_view> named;
  for (const exports::ExportFormat& entry : exports::kExportFormats) {
    if ((formats & (1u << static_cast<unsigned>(entry.format))) != 0) named.push_back(entry.name);
  }
  std::string text;
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (i > 0) text += i + 1 == named.size() ? " and " : ", ";
    text += named[i];
  }
  return text;
}

}  // namespace

std::span<const OptionSpec> OptionTable() { return kTable; }

// The pointer stays valid for the whole run, as the table is a constant. An unknown name, the
// empty one included, gives nullptr.
const OptionSpec* FindOption(std::string_view name) {
  const auto found = std::find_if(kTable.begin(), kTable.end(), [name](const OptionSpec& s) { return s.name == name; });
  return found == kTable.end() ? nullptr : &*found;
}

// The view points into `values` or into the table, so it must not outlive a change to that entry
// of `values`. A value present but empty is returned as it is, without falling back to the
// default, and an unknown name gives the same empty text as an option whose default is empty.
std::string_view OptionValue(const OptionValues& values, std::string_view name) {
  if (const auto found = values.find(name); found != values.end()) return found->second;
  const OptionSpec* tableEntry = FindOption(name);
  return tableEntry != nullptr ? tableEntry->defaultValue : std::string_view{};
}

// "plot-size" becomes "plot_size", and "from" becomes "from_".
std::string PythonKeyword(std::string_view name) {
  std::string keyword(name);
  std::replace(keyword.begin(), keyword.end(), '-', '_');
  return keyword == "from" ? keyword + "_" : keyword;  // a keyword of Python's own
}

// The Python form ends in "=", so that ValueCalled can put the quoted value straight after it:
// format="none". A name the table lacks has no label, so the dialog wording falls back to the "--"
// form.
std::string OptionCalled(std::string_view name, OptionWording wording) {
  const OptionSpec* tableEntry = FindOption(name);
  if (wording == OptionWording::Dialog && tableEntry != nullptr) return std::string(tableEntry->label);
  if (wording == OptionWording::Python) return PythonKeyword(name) + "=";
  return "--" + std::string(name);
}

// Collects the notes first and joins them in one bracket. For plot-size they are the need and the
// default, giving "Size of the picture in pixels (needs --plot; default: 1200x800)".
std::string HelpWithDefault(const OptionSpec& tableEntry) {
  std::vector<std::string> notes;
  // The comparisons below look at format bits alone; the picture bit is tested on the unmasked
  // field.
  const unsigned formats = tableEntry.formats & FOR_EVERY_FORMAT;
  if (formats == FOR_NEW_FORMATS) {
    notes.push_back((tableEntry.formats & FOR_PICTURE) != 0 ? "new formats and pictures, not classic"
                                                             : "new formats only");
  } else if (formats != FOR_EVERY_FORMAT) {
    notes.push_back(FormatsNamed(formats) + " only");  // "csv only", "parquet and hdf5 only"
  }
  if (!tableEntry.needs.option.empty()) {
    const std::string needs = "needs --" + std::string(tableEntry.needs.option);
    // A need tied to one value names that value first: the format entry yields "none needs
    // --plot".
    notes.push_back(tableEntry.needs.value.empty() ? needs : std::string(tableEntry.needs.value) + " " + needs);
  }
  if (!tableEntry.conflictsWith.empty()) notes.push_back("not with --" + std::string(tableEntry.conflictsWith));
  // A flag's "0" just means it is off, and an empty default has nothing to show, so neither gets a
  // note.
  if (tableEntry.kind != OptionKind::Flag && !tableEntry.defaultValue.empty()) {
    notes.push_back("default: " + std::string(tableEntry.defaultValue));
  }
  std::string help(tableEntry.help);
  for (std::size_t i = 0; i < notes.size(); ++i) help += (i == 0 ? " (" : "; ") + notes[i];
  return notes.empty() ? help : help + ")";
}

// For overwrite the three wordings give "add --overwrite", "pass overwrite=True" and "tick Replace
// existing files in Options"; an option that is no flag gets "=..." or "set" instead.
std::string HowToSet(std::string_view name, OptionWording wording) {
  const OptionSpec* tableEntry = FindOption(name);
  if (tableEntry == nullptr) return {};
  const bool flag = tableEntry->kind == OptionKind::Flag;
  if (wording == OptionWording::CommandLine) return "add --" + std::string(name);
  if (wording == OptionWording::Python) return "pass " + PythonKeyword(name) + (flag ? "=True" : "=...");
  return (flag ? "tick " : "set ") + std::string(tableEntry->label) + " in Options";
}

bool IsAcceptedValue(const OptionSpec& tableEntry, std::string_view value) {
  switch (tableEntry.kind) {
    case OptionKind::Choice:
      // The match is exact, so case and surrounding spaces count: "CSV" is not "csv".
      return std::find(tableEntry.choices.begin(), tableEntry.choices.end(), value) != tableEntry.choices.end();
    case OptionKind::Flag: return value == "0" || value == "1";
    case OptionKind::Text: return true;
  }
  // Reached only by a kind outside the three cases, which then accepts nothing.
  return false;
}

}  // namespace options
