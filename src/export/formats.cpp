/*
 * Keeps a constant table with one row per output format and hands it out whole as a span or one
 * row at a time by format value.
 */
#include "export/formats.h"

#include <array>

namespace exports {

namespace {

using options::OutputFormat;

// Classic must stay first, since the lookup falls back to the front row.
constexpr std::array kFormats = {
    ExportFormat{OutputFormat::Classic, "classic", "the original CSV files", nullptr, nullptr, false, false},
    ExportFormat{OutputFormat::Csv, "csv", "one tidy CSV per group in volts and seconds", CsvFileNames,
                 WriteCsvFiles, false, true},
    ExportFormat{OutputFormat::Npz, "npz", "numpy", NpzFileNames, WriteNpzFile, true, false},
    ExportFormat{OutputFormat::Mat, "mat", "MATLAB", MatFileNames, WriteMatFile, true, false},
    ExportFormat{OutputFormat::Wav, "wav", "32-bit float", WavFileNames, WriteWavFiles, false, true},
    ExportFormat{OutputFormat::None, "none", "no data files", nullptr, nullptr, false, false},
};

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const ExportFormat> ExportFormats() { return kFormats; }

const ExportFormat& FormatEntry(options::OutputFormat format) {
  for (const ExportFormat& entry : kFormats) {
    if (entry.format == format) return entry;
  }
  // No row matched: the caller gets classic's row, whose null write must not be called.
  return kFormats.front();
}

}  // namespace exports
