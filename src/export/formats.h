// The table of export formats: one descriptor per format, read by the
// export's dispatch (names, progress, writer). A new format is one file
// with its writer and one line in the table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_plan.h"

namespace exports {

struct ExportFormat {
  options::OutputFormat format;
  std::string_view name;  // as --format spells it
  std::string_view help;
  // The final names of the data files the writer gives for a plan (no
  // NAME_info.json, no picture); null for a format without data files.
  std::vector<std::string> (*fileNames)(const ExportPlan& plan);
  // Writes those files into the plan's output set; null: nothing to write
  // here (classic runs the classic writers of its family; none writes no data).
  ResultCode (*write)(const ExportPlan& plan, Progress& progress, std::string& message);
  bool streamsArrays;   // the progress counts the plan's arrays (else its tables)
  bool writesInfoFile;  // NAME_info.json beside the data
};

std::span<const ExportFormat> ExportFormats();
const ExportFormat& FormatEntry(options::OutputFormat format);

}  // namespace exports
