// The exports' workloads of the benchmark: csv, npz, mat, parquet and hdf5
// (also with gzip) of W1 and W2, each against a raw write of the same bytes
// in 1 MiB pieces, and parquet and hdf5 against npz.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "samples.h"

struct ExportBenchRow {
  std::string workload;  // "W1"
  std::string what;
  std::uint32_t size = 0;
  std::string format;    // "csv", "hdf5 gzip"
  std::vector<double> exportSeconds, rawSeconds;
  double peakMiB = 0;
  double inputMiB = 0;
  std::uint64_t bytes = 0;  // output bytes
};

// Measures every export format of workload `info` of `size` points in `work`
// (`runs` runs of each kind, alternating); false with a message on stderr
// when a run fails.
bool BenchExports(const WorkloadInfo& info, std::uint32_t size, const std::filesystem::path& work, int runs,
                  bool verbose, std::vector<ExportBenchRow>& rows);

// The table of the rows, the bars (export at most 1.5 times the raw write;
// peak at most the input plus 64 MiB; parquet and hdf5 at most 1.3 times
// npz) and the markdown rows of docs/performance.md.
void PrintExportTables(const std::vector<ExportBenchRow>& rows);

// Many small captures, each converted by the job's own step (ConvertInput)
// in one process: the cost per file of each format against the classic one.
struct SmallFilesRow {
  std::string format;  // "classic", "csv", "npz", "mat", "hdf5"
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;  // processor time (user and system) of the same runs
};

// Converts `files` copies of a version 2 capture of `points` points in every
// format, `runs` runs each (formats alternating); false with a message on
// stderr when a run fails.
bool BenchSmallFiles(std::uint32_t files, std::uint32_t points, const std::filesystem::path& work, int runs,
                     bool verbose, std::vector<SmallFilesRow>& rows);

// The table of the rows, each against classic, with the bar (at most 1.5 times classic).
void PrintSmallFilesTable(const std::vector<SmallFilesRow>& rows, std::uint32_t files, std::uint32_t points);
