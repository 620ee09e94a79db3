// The table of export formats: one descriptor per format, read by the
// options table (the --format choices and help) and the export's dispatch
// (names, progress, writer). A new format is one file with its writer, one
// line in the table and its value in options::OutputFormat.
#pragma once

#include <array>
#include <cstddef>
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
  // here (classic: the job runs the tuned classic writers of the input's
  // family, which append; none writes no data).
  ResultCode (*write)(const ExportPlan& plan, Progress& progress, std::string& message);
  bool streamsArrays;   // the progress counts the plan's arrays (else its tables)
  bool writesInfoFile;  // NAME_info.json beside the data
};

// The table: the options' --format choices and help, and the dispatch, read it.
inline constexpr std::array kExportFormats = {
    ExportFormat{options::OutputFormat::Classic, "classic", "the original CSV files", ClassicFileNames, nullptr, false,
                 false},
    ExportFormat{options::OutputFormat::Csv, "csv", "one tidy CSV per group in volts and seconds", CsvFileNames,
                 WriteCsvFiles, false, true},
    ExportFormat{options::OutputFormat::Npz, "npz", "numpy", NpzFileNames, WriteNpzFile, true, false},
    ExportFormat{options::OutputFormat::Mat, "mat", "MATLAB", MatFileNames, WriteMatFile, true, false},
    ExportFormat{options::OutputFormat::Wav, "wav", "32-bit float", WavFileNames, WriteWavFiles, false, true},
    ExportFormat{options::OutputFormat::Parquet, "parquet", "one Apache Parquet file per group", ParquetFileNames,
                 WriteParquetFiles, true, false},
    ExportFormat{options::OutputFormat::Hdf5, "hdf5", "HDF5: one group per capture group", Hdf5FileNames,
                 WriteHdf5File, true, false},
    ExportFormat{options::OutputFormat::Sigrok, "sigrok", "sigrok session files for PulseView and sigrok-cli",
                 SigrokFileNames, WriteSigrokFiles, false, false},
    ExportFormat{options::OutputFormat::None, "none", "no data files", nullptr, nullptr, false, false},
};

// The entry of `format` (classic's for a value the table lacks).
constexpr const ExportFormat& FormatEntry(options::OutputFormat format) {
  for (const ExportFormat& entry : kExportFormats) {
    if (entry.format == format) return entry;
  }
  return kExportFormats.front();
}

// The names, in table order, as the options table offers them.
inline constexpr auto kExportFormatNames = [] {
  std::array<std::string_view, kExportFormats.size()> names{};
  for (std::size_t i = 0; i < kExportFormats.size(); ++i) names[i] = kExportFormats[i].name;
  return names;
}();

// "Output format: classic (the original CSV files), csv (...), ...": the help of --format.
inline constexpr std::string_view kFormatHelpStart = "Output format: ";
constexpr std::size_t FormatHelpLength() {
  std::size_t length = kFormatHelpStart.size();
  for (const ExportFormat& entry : kExportFormats) length += entry.name.size() + entry.help.size() + 5;
  return length - 2;
}
inline constexpr auto kFormatHelpText = [] {
  std::array<char, FormatHelpLength()> text{};
  std::size_t at = 0;
  const auto put = [&](std::string_view part) {
    for (char c : part) text[at++] = c;
  };
  put(kFormatHelpStart);
  for (std::size_t i = 0; i < kExportFormats.size(); ++i) {
    if (i > 0) put(", ");
    put(kExportFormats[i].name);
    put(" (");
    put(kExportFormats[i].help);
    put(")");
  }
  return text;
}();
inline constexpr std::string_view kFormatHelp(kFormatHelpText.data(), kFormatHelpText.size());

}  // namespace exports
