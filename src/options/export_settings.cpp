#include "options/export_settings.h"

#include <array>
#include <cmath>

#include "export/formats.h"
#include "text/number_text.h"

namespace options {

namespace {


std::string Flag(std::string_view name) { return "--" + std::string(name); }

// Every Choice and Flag value against the table.
bool CheckTableValues(const OptionValues& values, std::string& error) {
  for (const auto& [name, value] : values) {
    const OptionSpec* tableEntry = FindOption(name);
    if (tableEntry == nullptr) {
      error = "unknown option " + Flag(name);
      return false;
    }
    if (!IsAcceptedValue(*tableEntry, value)) {
      error = Flag(name) + " does not take \"" + value + "\"";
      return false;
    }
  }
  return true;
}

bool ResolveTime(const OptionValues& values, std::string_view name, std::optional<double>& time, std::string& error) {
  const std::string_view text = OptionValue(values, name);
  time.reset();
  if (text.empty()) return true;
  double seconds = 0.0;
  if (!numtext::ParseNumber(text, seconds) || !std::isfinite(seconds)) {
    error = Flag(name) + " takes a time in seconds, such as 0.001 or 1e-3, not \"" + std::string(text) + "\"";
    return false;
  }
  time = seconds;
  return true;
}

bool ResolveMaxRows(const OptionValues& values, ExportSettings& settings, std::string& error) {
  const std::string_view text = OptionValue(values, "max-rows");
  settings.maxRows = 0;
  if (!text.empty() && (!numtext::ParseCount(text, settings.maxRows) || settings.maxRows == 0)) {
    error = "--max-rows takes a whole number of rows from 1 on, not \"" + std::string(text) + "\"";
    return false;
  }
  if (OptionValue(values, "excel") == "1" && (settings.maxRows == 0 || settings.maxRows > kExcelMaxRows)) {
    settings.maxRows = kExcelMaxRows;
  }
  return true;
}

OutputFormat FormatOf(std::string_view name) {
  for (const exports::ExportFormat& entry : exports::kExportFormats) {
    if (name == entry.name) return entry.format;
  }
  return OutputFormat::Classic;
}

}  // namespace

std::string_view FormatName(OutputFormat format) { return exports::FormatEntry(format).name; }

bool ResolveSettings(const OptionValues& values, ExportSettings& settings, std::string& error) {
  ExportSettings resolved;
  if (!CheckTableValues(values, error)) return false;
  resolved.format = FormatOf(OptionValue(values, "format"));
  const std::string_view delimiter = OptionValue(values, "delimiter");
  resolved.delimiter = delimiter == "tab" ? '\t' : delimiter.front();
  resolved.decimalMark = OptionValue(values, "decimal").front();
  if (resolved.decimalMark == ',' && resolved.delimiter == ',') {
    error = "--decimal , needs another delimiter than the comma: add --delimiter \";\" or --delimiter tab";
    return false;
  }
  resolved.channels = std::string(OptionValue(values, "channels"));
  resolved.overwrite = OptionValue(values, "overwrite") == "1";
  if (!ResolveTime(values, "from", resolved.from, error) || !ResolveTime(values, "to", resolved.to, error) ||
      !ResolveMaxRows(values, resolved, error)) {
    return false;
  }
  if (resolved.from && resolved.to && *resolved.from > *resolved.to) {
    error = "--from must not come after --to";
    return false;
  }
  settings = resolved;
  return true;
}

}  // namespace options
