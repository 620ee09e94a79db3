// The exports' workloads of the benchmark: csv, npz and mat of W1 and W2,
// each against a raw write of the same bytes in 1 MiB pieces.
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
  std::string format;    // "csv"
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
// peak at most the input plus 64 MiB) and the markdown rows of docs/performance.md.
void PrintExportTables(const std::vector<ExportBenchRow>& rows);
