/*
 * Times file conversions in child processes and prints the figures against fixed bars.
 * BenchExports writes one large workload, then alternates an export with a raw write of files of
 * the same sizes, so that the ratio shows the cost beyond plain output. BenchSmallFiles instead
 * converts many small captures within one child per format and run. Both fill rows of timings,
 * which the two print functions reduce to medians, so a row has to be measured before it is
 * printed.
 */
#include "export_bench.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "child_run.h"
#include "export/export.h"
#include "options/export_settings.h"
#include "job/job_request.h"

namespace fs = std::filesystem;

namespace {

// The jobs' notifications go nowhere: the benchmark times the conversion.
class NoStatus : public ConversionStatusSink {
 public:
  void Post(std::int32_t, std::int32_t) override {}
};

constexpr std::size_t kRawPiece = std::size_t{1} << 20;

struct OutputFileSize {
  std::string name;
  std::uint64_t bytes = 0;
};

// Looks only at the folder's own entries, not into subfolders. The order is whatever the directory
// iterator yields, so the first file is not necessarily the first by name.
std::vector<OutputFileSize> FilesIn(const fs::path& folder) {
  std::vector<OutputFileSize> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back({entry.path().filename().string(), entry.file_size()});
  }
  return files;
}

// Writes files of the same names and sizes in 1 MiB pieces.
bool WriteRaw(const std::vector<OutputFileSize>& files, const std::vector<char>& piece) {
  for (const OutputFileSize& file : files) {
    // The name has no folder, so the file lands in the current directory. The prepare step of the
    // raw child must have entered the raw folder first.
    std::FILE* out = std::fopen(file.name.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = true;
    // A file of 2.5 MiB is written as 1, 1 and 0.5 MiB. An empty file skips the loop but is still
    // created.
    for (std::uint64_t left = file.bytes; left > 0 && ok;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      ok = std::fwrite(piece.data(), 1, n, out) == n;
      left -= n;
    }
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts because it may flush the last buffered bytes.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) return false;
  }
  return true;
}

// The first MiB of the first output, repeated: bytes like the export's.
std::vector<char> RawPiece(const fs::path& folder, const std::vector<OutputFileSize>& files) {
  // The '0' filling remains when there is no output, when the file cannot be opened or when it is
  // empty.
  std::vector<char> piece(kRawPiece, '0');
  if (files.empty()) return piece;
  std::FILE* source = std::fopen((folder / files.front().name).string().c_str(), "rb");
  if (source == nullptr) return piece;
  const std::size_t got = std::fread(piece.data(), 1, piece.size(), source);
  std::fclose(source);
  // Repeats a short file to fill the piece: with got = 3, piece[3] copies piece[0] and piece[4]
  // copies piece[1]. The got > 0 test keeps the remainder from dividing by zero.
  for (std::size_t i = got; got > 0 && i < piece.size(); ++i) piece[i] = piece[i % got];
  return piece;
}

// Returns false in every case, so that callers can report and leave in one statement.
bool Fail(const std::string& what) {
  std::fprintf(stderr, "tarnwick-bench: %s\n", what.c_str());
  return false;
}

}  // namespace

bool BenchExports(const WorkloadInfo& info, std::uint32_t size, const fs::path& work, int runs, bool verbose,
                  std::vector<ExportBenchRow>& rows) {
  const std::string name = info.name;
  const fs::path input = work / (name + ".bin");
  const std::string inputPath = input.string();
  // The generator runs in a child so that its memory does not stay in this process, from which the
  // measured children are forked.
  if (!RunInChild([] { return true; }, [&] { return WriteWorkload(name, inputPath, size); }).ok) {
    return Fail("cannot write workload " + name);
  }
  const fs::path exportFolder = work / "export";
  const fs::path rawFolder = work / "raw";
  using options::Compression;
  using options::OutputFormat;
  const std::pair<OutputFormat, Compression> formats[] = {
      {OutputFormat::Csv, Compression::None},     {OutputFormat::Npz, Compression::None},
      {OutputFormat::Mat, Compression::None},     {OutputFormat::Parquet, Compression::None},
      {OutputFormat::Hdf5, Compression::None},    {OutputFormat::Hdf5, Compression::Gzip}};
  for (const auto& [format, compression] : formats) {
    const std::string formatName =
        std::string(options::FormatName(format)) + (compression == Compression::Gzip ? " gzip" : "");
    // The initialisers go by position: the two empty lists are the export and raw times, and the
    // zeros are peakMiB, inputMiB and bytes. Reordering the fields of ExportBenchRow changes their
    // meaning here.
    ExportBenchRow row{name, info.what, size, formatName, {}, {}, 0, 0, 0};
    options::ExportSettings settings;
    settings.format = format;
    settings.compression = compression;
    std::vector<OutputFileSize> files;
    std::vector<char> piece;
    for (int run = 0; run < runs; ++run) {
      // The folder is emptied in the prepare step, so deleting the previous run's files is not
      // part of the measured time.
      const ChildResult e = RunInChild([&] { return EnterEmptyFolder(exportFolder); }, [&] {
        std::string message;
        return exports::ExportCapture(inputPath, exportFolder.string(), settings, message) == RC_OK;
      });
      if (!e.ok) return Fail(name + ": the " + row.format + " export failed");
      row.exportSeconds.push_back(e.seconds);
      // Memory keeps the worst run, while the times are kept one by one for a median.
      row.peakMiB = std::max(row.peakMiB, e.peakMiB);
      // The first export sets the names, sizes and content for the raw writes of all runs. The
      // sizes are added up only here, so row.bytes is the output of one export and not of all runs
      // together.
      if (run == 0) {
        files = FilesIn(exportFolder);
        piece = RawPiece(exportFolder, files);
        for (const OutputFileSize& file : files) row.bytes += file.bytes;
      }
      const ChildResult r = RunInChild([&] { return EnterEmptyFolder(rawFolder); }, [&] { return WriteRaw(files, piece); });
      if (!r.ok) return Fail(name + ": the raw write failed");
      row.rawSeconds.push_back(r.seconds);
      if (verbose) {
        std::printf("  %s %s run %d: export %.3f s (%.1f MiB), raw %.3f s\n", name.c_str(), row.format.c_str(), run + 1,
                    e.seconds, e.peakMiB, r.seconds);
      }
    }
    row.inputMiB = static_cast<double>(fs::file_size(input)) / 1048576.0;
    rows.push_back(row);
  }
  // Reached only when every run succeeded; a failed run returns earlier and leaves its files in
  // the work folder. Errors while deleting do not change the result.
  std::error_code ignored;
  for (const fs::path& folder : {exportFolder, rawFolder}) fs::remove_all(folder, ignored);
  fs::remove(input, ignored);
  return true;
}

void PrintExportTables(const std::vector<ExportBenchRow>& rows) {
  if (rows.empty()) return;
  std::printf("\nExports (raw: the same bytes in 1 MiB pieces)\n");
  std::printf("%-4s %-9s %10s %8s %9s %8s %8s %8s %8s\n", "", "format", "size", "out MB", "export s", "raw s",
              "exp/raw", "peak MiB", "in MiB");
  for (const ExportBenchRow& row : rows) {
    // An export median of 0.30 s against a raw median of 0.20 s gives 1.50. The raw median is the
    // divisor, so each row needs at least one run.
    const double ratio = Median(row.exportSeconds) / Median(row.rawSeconds);
    std::printf("%-4s %-9s %10u %8.1f %9.3f %8.3f %8.2f %8.1f %8.1f\n", row.workload.c_str(), row.format.c_str(),
                row.size, static_cast<double>(row.bytes) / 1e6, Median(row.exportSeconds), Median(row.rawSeconds),
                ratio, row.peakMiB, row.inputMiB);
  }
  std::printf("\n");
  for (const ExportBenchRow& row : rows) {
    const double ratio = Median(row.exportSeconds) / Median(row.rawSeconds);
    // The memory bar moves with the input: a capture of 200 MiB allows a peak of 264 MiB.
    std::printf("%-3s %-9s export/raw %.2f <= 1.5 %s; peak %.1f MiB <= %.1f MiB %s\n", row.workload.c_str(),
                row.format.c_str(), ratio, ratio <= 1.5 ? "bar met" : "bar NOT met", row.peakMiB,
                row.inputMiB + 64, row.peakMiB <= row.inputMiB + 64 ? "bar met" : "bar NOT met");
  }
  // parquet and hdf5 against npz of the same capture: the same arrays in another frame.
  for (const ExportBenchRow& row : rows) {
    // The exact comparison leaves out "hdf5 gzip", whose compression time would not compare with
    // the uncompressed npz.
    if (row.format != "parquet" && row.format != "hdf5") continue;
    for (const ExportBenchRow& npz : rows) {
      // The partner is found by workload name, so the order of the rows does not matter. A
      // workload without an npz row prints no line here.
      if (npz.workload != row.workload || npz.format != "npz") continue;
      const double ratio = Median(row.exportSeconds) / Median(npz.exportSeconds);
      std::printf("%-3s %s %.2f x npz <= 1.3 %s\n", row.workload.c_str(), row.format.c_str(), ratio,
                  ratio <= 1.3 ? "bar met" : "bar NOT met");
    }
  }
  std::printf("\n| Workload | Format | Output MB | MB/s | × raw write | Peak memory |\n");
  std::printf("|---|---|---:|---:|---:|---:|\n");
  // Output sizes and speeds use decimal megabytes, memory uses MiB: 300,000,000 bytes in 0.5 s
  // show as 300.0 MB and 600 MB/s.
  for (const ExportBenchRow& row : rows) {
    std::printf("| %s: %s, %u points | %s | %.1f | %.0f | %.2f | %.1f MiB |\n", row.workload.c_str(), row.what.c_str(),
                row.size, row.format.c_str(), static_cast<double>(row.bytes) / 1e6,
                static_cast<double>(row.bytes) / 1e6 / Median(row.exportSeconds),
                Median(row.exportSeconds) / Median(row.rawSeconds), row.peakMiB);
  }
}

bool BenchSmallFiles(std::uint32_t files, std::uint32_t points, const fs::path& work, int runs, bool verbose,
                     std::vector<SmallFilesRow>& rows) {
  const fs::path inputs = work / "small-inputs";
  const fs::path outputs = work / "small-outputs";
  std::vector<std::string> paths;
  for (std::uint32_t i = 0; i < files; ++i) {
    // Adding 1000 and dropping the first digit pads with zeros: i = 7 gives "1007" and then
    // S-007.bin. The names are distinct for i up to 999.
    paths.push_back((inputs / ("S-" + std::to_string(1000 + i).substr(1) + ".bin")).string());
  }
  const ChildResult made = RunInChild([&] { return EnterEmptyFolder(inputs); }, [&] {
    // The capture is built once and the same bytes go into every file, so the files differ in name
    // only.
    const Bytes capture = VersionCaptureBytes(DemoVersionCapture(points, 2));
    return std::all_of(paths.begin(), paths.end(), [&](const std::string& path) { return WriteFileBytes(path, capture); });
  });
  if (!made.ok) return Fail("cannot write the small captures into " + inputs.string());
  rows.clear();
  // "classic" has to stay first, since PrintSmallFilesTable takes the first row as its baseline.
  for (const char* format : {"classic", "csv", "npz", "mat", "hdf5"}) rows.push_back({format, {}, {}});
  // Going through all formats within each run spreads a slow spell of the machine over the formats
  // instead of putting it on one.
  for (int run = 0; run < runs; ++run) {
    for (SmallFilesRow& row : rows) {
      const options::OptionValues values{{"format", row.format}};
      const ChildResult r = RunInChild([&] { return EnterEmptyFolder(outputs); }, [&] {
        NoStatus sink;
        // The measured time covers the whole set of files in one process. all_of stops at the
        // first file that fails, and the run then counts as failed.
        return std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
          return RunJob(JobRequest{path, outputs.string(), values}, sink).code == RC_OK;
        });
      });
      if (!r.ok) return Fail("small captures: the " + row.format + " conversion failed");
      row.seconds.push_back(r.seconds);
      row.cpuSeconds.push_back(r.cpuSeconds);
      if (verbose) std::printf("  small captures %s run %d: %.3f s\n", row.format.c_str(), run + 1, r.seconds);
    }
  }
  std::error_code ignored;
  for (const fs::path& folder : {inputs, outputs}) fs::remove_all(folder, ignored);
  return true;
}

void PrintSmallFilesTable(const std::vector<SmallFilesRow>& rows, std::uint32_t files, std::uint32_t points) {
  if (rows.empty()) return;
  const double classic = Median(rows.front().seconds);
  std::printf("\nSmall files: %u version 2 captures of %u points, one process (the job's step per file)\n", files,
              points);
  // The processor time tells the formats apart on a busy machine, where the
  // wall clock also counts the time others hold the processors.
  const double classicCpu = Median(rows.front().cpuSeconds);
  std::printf("%-8s %9s %9s %9s %9s %9s\n", "format", "seconds", "files/s", "x classic", "cpu s", "x classic");
  for (const SmallFilesRow& row : rows) {
    const double seconds = Median(row.seconds);
    const double cpu = Median(row.cpuSeconds);
    // The rate is files over the median time of the whole set: 200 files in 0.5 s give 400
    // files/s.
    std::printf("%-8s %9.3f %9.0f %9.2f %9.3f %9.2f\n", row.format.c_str(), seconds, files / seconds, seconds / classic,
                cpu, cpu / classicCpu);
  }
  // Starts at 1 to pass over the classic baseline. The bar judges the wall clock only; the
  // processor time is shown in the table but not judged.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const double ratio = Median(rows[r].seconds) / classic;
    std::printf("small files %-4s %.2f x classic <= 1.5 %s\n", rows[r].format.c_str(), ratio,
                ratio <= 1.5 ? "bar met" : "bar NOT met");
  }
}
