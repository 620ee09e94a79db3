// What an export writes, worked out once from the capture model and the
// settings: which channels of which group, over which rows, under which names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "base/result_code.h"
#include "export/settings.h"

namespace exports {

class OutputSet;

// Rows of one time base: a group's, or a channel's own.
struct TimeBase {
  capture::RowRange rows;      // the rows in the time window
  std::uint64_t count = 0;     // how many rows those are (after the window for a sample log)
  bool ownTimes = false;       // times computed here from firstTime and interval (math channels)
  double firstTime = 0;
  double sampleInterval = 0;
};

// One table of rows sharing a time column: a csv file (or its parts), a wav file.
struct ExportTable {
  std::size_t group = 0;
  std::string tag;                     // "analog", "math", "math_F2": the part of the file name after NAME_
  std::vector<std::size_t> channels;   // indexes into the group's channels, in file order
  TimeBase time;
};

// One array of the binary formats: a group's times, a channel's values, or
// a channel's own times.
struct ExportArray {
  std::string name;                   // "analog_time", "analog_CH1", "math_F2_time"
  std::size_t group = 0;
  std::size_t channel = 0;            // the channel streamed (for a time array: any selected one)
  bool isTime = false;
  bool isLevels = false;              // digital lines: 0 or 1 as bytes
  TimeBase time;
};

struct ExportPlan {
  std::string inputPath;
  std::string folder;
  std::string baseName;               // NAME: the input's file name without its extension
  options::ExportSettings settings;
  capture::CaptureInfo info;
  // The input opened once for the facts and every stream of the export.
  // MakePlan opens it unless the caller has (with info read through it).
  std::shared_ptr<const capture::CaptureReader> reader;
  double from = 0, to = 0;            // the window; infinite where open
  bool windowed = false;              // whether a window was given
  bool windowSelectsNothing = false;  // MakePlan's refusal of a window beside every sample
  std::vector<ExportTable> tables;
  std::vector<ExportArray> arrays;
  std::string infoJson;               // the object of --info --json, indented, with what is exported
  OutputSet* outputs = nullptr;       // where the writers hand their whole files for the commit
};

// Reads the facts of plan.inputPath and works out the tables and arrays of
// plan.settings (channels, window). A selection that names no channel, or a
// window that selects no sample of a file that has some
// (windowSelectsNothing; the message gives the file's span), gives
// RC_BAD_WAVEFORM_PARAMETER with `message` saying so; a file that cannot be
// read as its headers say, the model's code.
ResultCode MakePlan(ExportPlan& plan, std::string& message);

// The folder and a file name joined.
std::string OutputPath(const ExportPlan& plan, const std::string& name);

// Streams rows `base` of one group's `channels`: consume(piece, times) with
// the times of each row as the time base has them, and only the rows in the
// window. Returns the capture model's code, or RC_OK. `parts`: what the
// consumer takes (the pieces may lack the rest; `times` may be empty).
using RowConsumer = std::function<bool(const capture::SamplePiece& piece, std::size_t firstRow, std::size_t rows,
                                       std::span<const double> times)>;
ResultCode StreamRows(const ExportPlan& plan, std::size_t group, const std::vector<std::size_t>& channels,
                      const TimeBase& base, const RowConsumer& consume,
                      capture::SampleParts parts = capture::SampleParts::TimesAndValues);

// The seconds between two rows of a table: its own time base's, else its group's.
double TableInterval(const ExportPlan& plan, const ExportTable& table);
// Whole samples per second of rows `interval` apart, rounded, at least 1 and
// at most `largest` (the formats that store a rate, not times: wav, sigrok).
std::uint64_t WholeSampleRate(double interval, std::uint64_t largest);

// Progress over all the rows an export streams.
struct Progress {
  std::uint64_t total = 1;
  std::uint64_t done = 0;
  int reported = -1;
  void Add(std::uint64_t rows);
};

// The writers: each writes its files of the plan into plan.outputs, or
// fails with a code and a message.
ResultCode WriteCsvFiles(const ExportPlan& plan, Progress& progress, std::string& message);
ResultCode WriteNpzFile(const ExportPlan& plan, Progress& progress, std::string& message);
ResultCode WriteMatFile(const ExportPlan& plan, Progress& progress, std::string& message);
ResultCode WriteWavFiles(const ExportPlan& plan, Progress& progress, std::string& message);
ResultCode WriteParquetFiles(const ExportPlan& plan, Progress& progress, std::string& message);
ResultCode WriteHdf5File(const ExportPlan& plan, Progress& progress, std::string& message);
ResultCode WriteSigrokFiles(const ExportPlan& plan, Progress& progress, std::string& message);
ResultCode WriteInfoFile(const ExportPlan& plan, std::string& message);

// The final names each writer gives; the classic writers' are the capture
// model's (plan.info.outputs), appended to when they exist.
std::vector<std::string> ClassicFileNames(const ExportPlan& plan);
std::vector<std::string> CsvFileNames(const ExportPlan& plan);
std::vector<std::string> WavFileNames(const ExportPlan& plan);
std::vector<std::string> NpzFileNames(const ExportPlan& plan);
std::vector<std::string> MatFileNames(const ExportPlan& plan);
std::vector<std::string> ParquetFileNames(const ExportPlan& plan);
// The parquet file of one table: NAME_<tag>.parquet, a log's NAME.parquet.
std::string ParquetFileName(const ExportPlan& plan, const ExportTable& table);
std::vector<std::string> Hdf5FileNames(const ExportPlan& plan);

// Where the HDF5 writer puts its data: by default right after the
// superblock, in chunks of kArrayPieceBytes. The tests move the data past
// 4 GiB (a hole of `skippedBytes`) and make the chunks small, so that a small
// capture takes the paths of a large one.
struct Hdf5Layout {
  std::uint64_t skippedBytes = 0;
  std::uint64_t chunkBytes = 0;  // 0: kArrayPieceBytes
};
ResultCode WriteHdf5File(const ExportPlan& plan, Progress& progress, std::string& message, const Hdf5Layout& layout);
std::vector<std::string> SigrokFileNames(const ExportPlan& plan);

}  // namespace exports
