// What an export writes, resolved from the options (options/export_settings.h
// reads them from their text): the format, the csv's dialect, the channels,
// the window, the parts, the compression, and whether existing files are replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/wording.h"

namespace options {

enum class OutputFormat { Classic, Csv, Npz, Mat, Wav, None, Parquet, Hdf5, Sigrok };

// How the formats that can compress their data do (--compression).
enum class Compression { None, Gzip };

struct ExportSettings {
  OutputFormat format = OutputFormat::Classic;
  char delimiter = ',';             // '\t' for "tab"
  char decimalMark = '.';
  std::string channels;             // as typed; empty: every channel
  std::optional<double> from;       // seconds
  std::optional<double> to;         // seconds
  std::uint64_t maxRows = 0;        // data rows per csv part; 0: no parts
  Compression compression = Compression::None;
  bool overwrite = false;
  OptionWording wording = OptionWording::CommandLine;  // how messages name an option
  std::string replaceHint = "add --overwrite";         // what a message about an existing file suggests
  std::string plot = "none";        // the picture's kind as the table spells it; "none": no picture
  std::string plotSize = "1200x800";  // as typed, read by the picture (plot/picture_settings.h)

  bool Picture() const { return plot != "none"; }
};

inline constexpr std::uint64_t kExcelMaxRows = 1048575;  // Excel's 1,048,576 rows less the header line

}  // namespace options
