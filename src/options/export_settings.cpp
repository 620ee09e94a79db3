/*
 * Turns option texts into an ExportSettings in three passes that stop at the first failure: each
 * value on its own, then the table's rules, then the rules between resolved values. The later
 * passes read the format, delimiter and times that the first has filled in, so their order
 * matters. Missing options take the table's defaults through OptionValue, and the table's rules
 * treat a value equal to its default as not given. The wording changes how messages and hints name
 * an option, not which values pass.
 */
#include "options/export_settings.h"

#include <array>
#include <cmath>

#include "export/formats.h"
#include "text/number_text.h"

namespace options {

namespace {


// Every Choice and Flag value against the table.
bool CheckTableValues(const OptionValues& values, std::string& error, OptionWording wording) {
  for (const auto& [name, value] : values) {
    const OptionSpec* tableEntry = FindOption(name);
    if (tableEntry == nullptr) {
      error = "unknown option --" + name;
      return false;
    }
    // Text options pass here whatever they hold; the times and the row count are parsed later, by
    // ResolveTime and ResolveMaxRows.
    if (!IsAcceptedValue(*tableEntry, value)) {
      error = OptionCalled(name, wording) + " does not take \"" + value + "\"";
      return false;
    }
  }
  return true;
}

bool ResolveTime(const OptionValues& values, std::string_view name, std::optional<double>& time, std::string& error,
                 OptionWording wording) {
  const std::string_view text = OptionValue(values, name);
  // Unset means no bound, which differs from a bound at 0 seconds; empty text, the default of both
  // ends, leaves it so.
  time.reset();
  if (text.empty()) return true;
  double seconds = 0.0;
  if (!numtext::ParseNumber(text, seconds) || !std::isfinite(seconds)) {
    error = OptionCalled(name, wording) + " takes a time in seconds, such as 0.001 or 1e-3, not \"" +
            std::string(text) + "\"";
    return false;
  }
  time = seconds;
  return true;
}

bool ResolveMaxRows(const OptionValues& values, ExportSettings& settings, std::string& error,
                    OptionWording wording) {
  const std::string_view text = OptionValue(values, "max-rows");
  settings.maxRows = 0;
  // 0 stands for no limit given, so a typed 0 is refused rather than taken as unlimited.
  if (!text.empty() && (!numtext::ParseCount(text, settings.maxRows) || settings.maxRows == 0)) {
    error = OptionCalled("max-rows", wording) + " takes a whole number of rows from 1 on, not \"" +
            std::string(text) + "\"";
    return false;
  }
  // This replaces a max-rows given beside it, but ResolveSettings then refuses the pair, since the
  // table's excel entry conflicts with max-rows.
  if (OptionValue(values, "excel") == "1") settings.maxRows = kExcelMaxRows;
  return true;
}

OutputFormat FormatOf(std::string_view name) {
  for (const exports::ExportFormat& entry : exports::kExportFormats) {
    if (name == entry.name) return entry.format;
  }
  return OutputFormat::Classic;
}

// Each value on its own, into `resolved`.
bool ResolveValues(const OptionValues& values, ExportSettings& resolved, std::string& error, OptionWording wording) {
  // Must come first: the front() calls below need non-empty text, which holds because a given
  // delimiter or decimal mark is now known to be one of its choices and the defaults are not
  // empty.
  if (!CheckTableValues(values, error, wording)) return false;
  resolved.format = FormatOf(OptionValue(values, "format"));
  const std::string_view delimiter = OptionValue(values, "delimiter");
  resolved.delimiter = delimiter == "tab" ? '\t' : delimiter.front();
  resolved.decimalMark = OptionValue(values, "decimal").front();
  resolved.channels = std::string(OptionValue(values, "channels"));
  resolved.compression = OptionValue(values, "compression") == "gzip" ? Compression::Gzip : Compression::None;
  resolved.overwrite = OptionValue(values, "overwrite") == "1";
  resolved.plot = std::string(OptionValue(values, "plot"));
  resolved.plotSize = std::string(OptionValue(values, "plot-size"));
  return ResolveTime(values, "from", resolved.from, error, wording) &&
         ResolveTime(values, "to", resolved.to, error, wording) &&
         ResolveMaxRows(values, resolved, error, wording);
}

// Compares text with the default, so an option spelled out at its default counts as absent: a
// decimal mark of "." passes with the classic format, where "," is refused.
bool Given(const OptionValues& values, const OptionSpec& tableEntry) {
  return OptionValue(values, tableEntry.name) != tableEntry.defaultValue;
}

// An option with its value: "--format none", "Format none", "format=\"none\"".
std::string ValueCalled(std::string_view name, std::string_view value, OptionWording wording) {
  if (wording == OptionWording::Python) return OptionCalled(name, wording) + "\"" + std::string(value) + "\"";
  return OptionCalled(name, wording) + " " + std::string(value);
}

// The table's rules for each option given: where it applies, what it needs
// and what it contradicts.
bool CheckTableRules(const OptionValues& values, const ExportSettings& settings, std::string& error,
                     OptionWording wording) {
  for (const OptionSpec& tableEntry : OptionTable()) {
    if (!Given(values, tableEntry)) continue;
    const std::string called = OptionCalled(tableEntry.name, wording);
    const bool forFormat = (tableEntry.formats & FormatBit(settings.format)) != 0;
    // An option marked for pictures is also allowed when a picture is drawn, whatever the format:
    // channels applies to classic output once a plot is asked for.
    const bool forPicture = (tableEntry.formats & FOR_PICTURE) != 0 && settings.Picture();
    if (!forFormat && !forPicture) {
      error = called + " does not apply to " + ValueCalled("format", FormatName(settings.format), wording);
      return false;
    }
    const OptionNeed& need = tableEntry.needs;
    const OptionSpec* needed = need.option.empty() ? nullptr : FindOption(need.option);
    // An empty need.value makes the need hold whenever the option is given, as plot-size needs
    // plot; otherwise it holds at that value alone, as format needs plot only when it is "none".
    if (needed != nullptr && (need.value.empty() || OptionValue(values, tableEntry.name) == need.value) &&
        !Given(values, *needed)) {
      error = (need.value.empty() ? called : ValueCalled(tableEntry.name, need.value, wording)) + " needs " +
              OptionCalled(need.option, wording);
      if (wording == OptionWording::Dialog) error += ": " + HowToSet(need.option, wording);
      return false;
    }
    // One side of a contradiction is enough in the table, because the loop reaches each given
    // option: excel names max-rows, and max-rows need not name excel.
    const OptionSpec* other = tableEntry.conflictsWith.empty() ? nullptr : FindOption(tableEntry.conflictsWith);
    if (other != nullptr && Given(values, *other)) {
      error = called + " and " + OptionCalled(other->name, wording) + " contradict each other: give only one";
      return false;
    }
  }
  return true;
}

// The rules between values: the decimal comma and the window's ends.
bool CheckValuesTogether(const ExportSettings& settings, std::string& error, OptionWording wording) {
  // The comma is the default delimiter, so a decimal comma given alone is refused too.
  if (settings.decimalMark == ',' && settings.delimiter == ',') {
    const std::string delimiter = OptionCalled("delimiter", wording);
    error = OptionCalled("decimal", wording) + " , needs another delimiter than the comma: " +
            (wording == OptionWording::CommandLine ? "add " + delimiter + " \";\" or " + delimiter + " tab"
                                                   : "set " + delimiter + " to ; or tab");
    return false;
  }
  // Equal ends pass and leave a window of a single instant.
  if (settings.from && settings.to && *settings.from > *settings.to) {
    error = OptionCalled("from", wording) + " must not come after " + OptionCalled("to", wording);
    return false;
  }
  return true;
}

}  // namespace

std::string_view FormatName(OutputFormat format) { return exports::FormatEntry(format).name; }

// FormatsNamed in option_table.cpp computes the same shift itself, so the two must change
// together.
unsigned FormatBit(OutputFormat format) { return 1u << static_cast<unsigned>(format); }

bool ResolveSettings(const OptionValues& values, ExportSettings& settings, std::string& error,
                     OptionWording wording) {
  // Everything is gathered in a local, so `settings` keeps its former content when a pass fails.
  ExportSettings resolved;
  if (!ResolveValues(values, resolved, error, wording) || !CheckTableRules(values, resolved, error, wording) ||
      !CheckValuesTogether(resolved, error, wording)) {
    return false;
  }
  resolved.wording = wording;
  resolved.replaceHint = HowToSet("overwrite", wording);
  settings = resolved;
  return true;
}

bool CheckOptionValue(std::string_view name, std::string_view value, std::string& error, OptionWording wording) {
  ExportSettings settings;
  // Only the first pass runs, on a set holding this one value, with defaults for the rest. So
  // format "none" is accepted here although ResolveSettings refuses it without a plot.
  return ResolveValues({{std::string(name), std::string(value)}}, settings, error, wording);
}

}  // namespace options
