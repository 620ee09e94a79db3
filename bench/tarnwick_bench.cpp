// tarnwick-bench: the converters' speed and memory on the workloads W1 to W5.
//
// For each workload, runs of three kinds alternate (fast, reference, raw, fast,
// ...), each in a child process of its own:
//   fast       the product's converter;
//   reference  the straightforward writers of bench/reference (one printf per
//              number into a growing string); their files must be byte for byte
//              those of the fast converter, or the benchmark fails;
//   raw        writing the fast converter's output bytes, in the chunks the
//              converter writes, into the same work folder: the floor no
//              converter can beat.
// The table gives medians over the runs and each bar's verdict; timing never
// makes the benchmark fail.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "export_bench.h"
#include "job/conversion_options.h"
#include "job/diagnostics.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "reference_logs.h"
#include "reference_waveform.h"
#include "samples.h"
#include "waveform/csv_writer.h"
#include "waveform/waveform.h"

namespace fs = std::filesystem;

namespace {

struct Settings {
  double scale = 1.0;
  int runs = 5;
  bool runsGiven = false;
  fs::path folder = "tarnwick-bench-work";
  std::vector<std::string> only;  // workload names; all when empty
  bool verbose = false;           // print every run's times
};

bool ParseArguments(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--small") {
      settings.scale = 0.005;
      if (!settings.runsGiven) settings.runs = 1;
    } else if (arg == "--scale" && hasValue) {
      settings.scale = std::strtod(argv[++i], nullptr);
    } else if (arg == "--runs" && hasValue) {
      settings.runs = std::max(1, std::atoi(argv[++i]));
      settings.runsGiven = true;
    } else if (arg == "--dir" && hasValue) {
      settings.folder = argv[++i];
    } else if (arg == "--verbose") {
      settings.verbose = true;
    } else if (arg == "--only" && hasValue) {
      settings.only.emplace_back(argv[++i]);
    } else {
      return false;
    }
  }
  return settings.scale > 0;
}

// ---------------------------------------------------------------- workloads

struct Workload {
  WorkloadInfo info;
  std::uint32_t size = 0;
  fs::path input;
};

bool Is(const Workload& w, const char* name) { return std::strcmp(w.info.name, name) == 0; }

// Data rows per write of the converters: the waveform writer's row count,
// and the rows of one chunk of records or frames of the logger writers.
std::uint64_t RowsPerWrite(const Workload& w) {
  constexpr std::uint64_t kMeasureRawBytes = 1024;
  constexpr std::uint64_t kSampleRawBytes = 1048576;
  constexpr std::uint64_t kBlockBytes = 2560;
  constexpr std::uint64_t kSamplesPerFrame = 2500;
  if (Is(w, "W4")) return kSampleRawBytes / (4 * kBlockBytes) * kSamplesPerFrame;
  if (Is(w, "W5")) return kMeasureRawBytes / (4 * 8);
  return ROWS_PER_WRITE;
}

const char* InputExtension(const Workload& w) {
  if (Is(w, "W4")) return ".slg";
  if (Is(w, "W5")) return ".mlg";
  return ".bin";
}

// What the conversion job hands the waveform converters.
ConversionOptions JobOptions() {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  return options;
}

bool ConvertFast(const Workload& w) {
  const std::string input = w.input.string();
  if (Is(w, "W4")) {
    SampleLogHeader header;
    InitSampleLogHeader(header);
    return ConvertSampleLog(input.c_str(), header, "W4.csv") == RC_OK;
  }
  if (Is(w, "W5")) {
    MeasureLogHeader header;
    InitMeasureLogHeader(header);
    return ConvertMeasureLog(input.c_str(), header, "W5.csv") == RC_OK;
  }
  ConversionOptions options = JobOptions();
  return ConvertWaveform(options, input.c_str()) == RC_OK;
}

bool ConvertReference(const Workload& w) {
  const std::string input = w.input.string();
  if (Is(w, "W4")) return ReferenceConvertSampleLog(input.c_str(), "W4.csv") == RC_OK;
  if (Is(w, "W5")) return ReferenceConvertMeasureLog(input.c_str(), "W5.csv") == RC_OK;
  ConversionOptions options = JobOptions();
  return ConvertWaveformWith(options, input.c_str(), ReferenceWriteWaveformCsv) == RC_OK;
}

// ------------------------------------------------------------ output files

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// An empty folder that is also the current directory.
bool EnterEmptyFolder(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  fs::current_path(folder, error);
  return !error;
}

// Reads `path` in blocks, handing each to `take`.
template <typename Take>
bool ReadBlocks(const fs::path& path, Take take) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<char> block(1 << 20);
  std::size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) take(block.data(), n);
  std::fclose(file);
  return true;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  if (fs::file_size(a) != fs::file_size(b)) return false;
  std::FILE* other = std::fopen(b.string().c_str(), "rb");
  if (other == nullptr) return false;
  std::vector<char> theirs(1 << 20);
  bool same = true;
  ReadBlocks(a, [&](const char* ours, std::size_t n) {
    same = same && std::fread(theirs.data(), 1, n, other) == n && std::memcmp(ours, theirs.data(), n) == 0;
  });
  std::fclose(other);
  return same;
}

// The names and bytes of the files of both folders agree.
bool SameFiles(const fs::path& fast, const fs::path& reference, std::string& difference) {
  const std::vector<fs::path> ours = FilesIn(fast);
  const std::vector<fs::path> theirs = FilesIn(reference);
  if (ours.size() != theirs.size()) {
    difference = "the two converters wrote different numbers of files";
    return false;
  }
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].filename() != theirs[i].filename() || !SameBytes(ours[i], theirs[i])) {
      difference = ours[i].filename().string() + " differs from " + theirs[i].string();
      return false;
    }
  }
  return true;
}

// How one output file reaches the disk: the header (through the column-header
// line), then chunks of `rowsPerWrite` rows.
struct FilePlan {
  std::string name;
  std::vector<std::size_t> chunks;
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
};

// Splits the file into lines and groups them as the converter wrote them.
class Planner {
 public:
  explicit Planner(const fs::path& file, std::uint64_t rowsPerWrite) : rowsPerWrite_(rowsPerWrite) {
    plan_.name = file.filename().string();
  }

  void Take(const char* data, std::size_t n) {
    plan_.bytes += n;
    while (n > 0) {
      const char* feed = static_cast<const char*>(std::memchr(data, '\n', n));
      const std::size_t part = feed == nullptr ? n : static_cast<std::size_t>(feed - data) + 1;
      if (lineHead_.size() < 6) lineHead_.append(data, std::min<std::size_t>(part, 6 - lineHead_.size()));
      chunk_ += part;
      if (feed != nullptr) EndLine();
      data += part;
      n -= part;
    }
  }

  FilePlan Finish() {
    if (chunk_ > 0) plan_.chunks.push_back(chunk_);
    return plan_;
  }

 private:
  void EndLine() {
    if (!headerDone_) {
      // The column-header line ends the header: "Second,..." or "Time,...".
      headerDone_ = lineHead_.rfind("Second", 0) == 0 || lineHead_.rfind("Time,", 0) == 0;
      if (headerDone_) Cut();
    } else {
      ++plan_.rows;
      if (++rowsInChunk_ == rowsPerWrite_) Cut();
    }
    lineHead_.clear();
  }

  void Cut() {
    plan_.chunks.push_back(chunk_);
    chunk_ = 0;
    rowsInChunk_ = 0;
  }

  std::uint64_t rowsPerWrite_;
  FilePlan plan_;
  std::string lineHead_;
  std::size_t chunk_ = 0;
  std::uint64_t rowsInChunk_ = 0;
  bool headerDone_ = false;
};

FilePlan PlanOf(const fs::path& file, std::uint64_t rowsPerWrite) {
  Planner planner(file, rowsPerWrite);
  ReadBlocks(file, [&](const char* data, std::size_t n) { planner.Take(data, n); });
  return planner.Finish();
}

// The raw write: the planned chunks of every file, written with the buffered
// stream into the current folder, taken from the start of one fast output.
struct RawWrite {
  std::vector<FilePlan> plans;
  fs::path source;          // a fast output whose start fills `bytes`
  std::vector<char> bytes;  // as long as the longest chunk
};

// Fills the bytes to write (in the child, so the benchmark itself stays small).
bool PrepareRawBytes(RawWrite& raw) {
  std::size_t longest = 0;
  for (const FilePlan& plan : raw.plans) {
    for (const std::size_t chunk : plan.chunks) longest = std::max(longest, chunk);
  }
  raw.bytes.assign(longest, '0');
  std::FILE* source = std::fopen(raw.source.string().c_str(), "rb");
  if (source == nullptr) return false;
  const std::size_t got = std::fread(raw.bytes.data(), 1, raw.bytes.size(), source);
  std::fclose(source);
  for (std::size_t i = got; got > 0 && i < raw.bytes.size(); ++i) raw.bytes[i] = raw.bytes[i % got];
  return true;
}

bool WriteRaw(const RawWrite& raw) {
  for (const FilePlan& plan : raw.plans) {
    std::FILE* out = std::fopen(plan.name.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = true;
    for (const std::size_t chunk : plan.chunks) ok = ok && std::fwrite(raw.bytes.data(), 1, chunk, out) == chunk;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) return false;
  }
  return true;
}

// ---------------------------------------------------------------- measuring

struct Figures {
  std::vector<double> fast, reference, raw;  // seconds per run
  std::vector<double> fastCpu, rawCpu;        // processor seconds per run
  double peakMiB = 0;                         // the largest fast run's peak
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
  double inputMiB = 0;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "tarnwick-bench: %s\n", what.c_str());
  return false;
}

bool GenerateInput(Workload& w, const fs::path& folder) {
  w.input = fs::absolute(folder / (std::string(w.info.name) + InputExtension(w)));
  const std::string path = w.input.string();
  const std::string name = w.info.name;
  const std::uint32_t size = w.size;
  const ChildResult made = RunInChild([] { return true; }, [&] { return WriteWorkload(name, path, size); });
  return made.ok || Fail("cannot write workload " + name + " to " + path);
}

// The fast and reference outputs are the same bytes; the first fast output
// also sets the raw write's plan.
bool CheckFirstRun(const Workload& w, const fs::path& fast, const fs::path& reference, RawWrite& raw,
                   Figures& figures) {
  std::string difference;
  if (!SameFiles(fast, reference, difference)) {
    return Fail(std::string(w.info.name) + ": OUTPUTS DIFFER: " + difference);
  }
  const std::vector<fs::path> files = FilesIn(fast);
  if (files.empty()) return Fail(std::string(w.info.name) + ": the converter wrote no file");
  raw.source = files.front();
  for (const fs::path& file : files) {
    raw.plans.push_back(PlanOf(file, RowsPerWrite(w)));
    figures.rows += raw.plans.back().rows;
    figures.bytes += raw.plans.back().bytes;
  }
  return true;
}

bool Measure(const Workload& w, const Settings& settings, const fs::path& work, Figures& figures) {
  const fs::path fast = work / "fast";
  const fs::path reference = work / "reference";
  const fs::path rawFolder = work / "raw";
  RawWrite raw;
  for (int run = 0; run < settings.runs; ++run) {
    const ChildResult f = RunInChild([&] { return EnterEmptyFolder(fast); }, [&] { return ConvertFast(w); });
    if (!f.ok) return Fail(std::string(w.info.name) + ": the fast conversion failed");
    figures.fast.push_back(f.seconds);
    figures.fastCpu.push_back(f.cpuSeconds);
    figures.peakMiB = std::max(figures.peakMiB, f.peakMiB);
    const ChildResult r = RunInChild([&] { return EnterEmptyFolder(reference); }, [&] { return ConvertReference(w); });
    if (!r.ok) return Fail(std::string(w.info.name) + ": the reference conversion failed");
    figures.reference.push_back(r.seconds);
    if (run == 0 && !CheckFirstRun(w, fast, reference, raw, figures)) return false;
    const ChildResult b = RunInChild([&] { return EnterEmptyFolder(rawFolder) && PrepareRawBytes(raw); },
                                     [&] { return WriteRaw(raw); });
    if (!b.ok) return Fail(std::string(w.info.name) + ": the raw write failed");
    figures.raw.push_back(b.seconds);
    figures.rawCpu.push_back(b.cpuSeconds);
    if (settings.verbose) {
      std::printf("  run %d: fast %.3f s (processor %.3f s, %.1f MiB), reference %.3f s, raw %.3f s (processor %.3f s)\n",
                  run + 1, f.seconds, f.cpuSeconds, f.peakMiB, r.seconds, b.seconds, b.cpuSeconds);
    }
  }
  figures.inputMiB = static_cast<double>(fs::file_size(w.input)) / 1048576.0;
  std::error_code ignored;
  for (const fs::path& folder : {fast, reference, rawFolder}) fs::remove_all(folder, ignored);
  fs::remove(w.input, ignored);
  return true;
}

// ---------------------------------------------------------------- reporting

struct Row {
  const Workload* workload;
  Figures figures;
};

double RowsPerSecond(const Figures& f) { return static_cast<double>(f.rows) / Median(f.fast); }
double MegabytesPerSecond(const Figures& f) { return static_cast<double>(f.bytes) / 1e6 / Median(f.fast); }
// Reference time over fast time: how many times faster the fast converter is.
double ReferenceRatio(const Figures& f) { return Median(f.reference) / Median(f.fast); }
// Fast time over raw time: how many times the bare write the conversion takes.
double RawRatio(const Figures& f) { return Median(f.fast) / Median(f.raw); }

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void PrintTable(const std::vector<Row>& rows) {
  std::printf("%-4s %10s %10s %8s %8s %8s %8s %12s %8s %8s %8s %8s %8s %8s %8s\n", "", "size", "rows", "out MB",
              "fast s", "ref s", "raw s", "rows/s", "MB/s", "ref/fast", "fast/raw", "peak MiB", "in MiB", "fast cpu",
              "raw cpu");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    std::printf("%-4s %10u %10llu %8.1f %8.3f %8.3f %8.3f %12.0f %8.1f %8.2f %8.2f %8.1f %8.1f %8.3f %8.3f\n",
                row.workload->info.name, row.workload->size, static_cast<unsigned long long>(f.rows),
                static_cast<double>(f.bytes) / 1e6, Median(f.fast),
                Median(f.reference), Median(f.raw), RowsPerSecond(f), MegabytesPerSecond(f), ReferenceRatio(f),
                RawRatio(f), f.peakMiB, f.inputMiB, Median(f.fastCpu), Median(f.rawCpu));
  }
}

void PrintMarkdown(const std::vector<Row>& rows) {
  std::printf("| Workload | Rows/s | MB/s | × reference | × raw write | Peak memory |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    std::printf("| %s: %s, %u %s | %s | %.0f | %.2f | %.2f | %.1f MiB |\n", row.workload->info.name,
                row.workload->info.what, row.workload->size, row.workload->info.unit,
                Format("%.3g", RowsPerSecond(f) / 1e6).append(" M").c_str(), MegabytesPerSecond(f),
                ReferenceRatio(f), RawRatio(f), f.peakMiB);
  }
}

void PrintBar(const char* name, const std::string& what, bool met) {
  std::printf("%-3s %-40s %s\n", name, what.c_str(), met ? "bar met" : "bar NOT met");
}

void PrintBars(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    const std::string name = row.workload->info.name;
    if (name == "W1" || name == "W2") {
      PrintBar(name.c_str(), "fast/raw " + Format("%.2f", RawRatio(f)) + " <= 1.5", RawRatio(f) <= 1.5);
    }
    if (name == "W3" || name == "W4") {
      PrintBar(name.c_str(), "ref/fast " + Format("%.2f", ReferenceRatio(f)) + " >= 5", ReferenceRatio(f) >= 5);
      PrintBar(name.c_str(), "fast/raw " + Format("%.2f", RawRatio(f)) + " <= 2", RawRatio(f) <= 2);
    }
    if (name == "W5") {
      PrintBar(name.c_str(), "ref/fast " + Format("%.2f", ReferenceRatio(f)) + " >= 3", ReferenceRatio(f) >= 3);
    }
    const double limit = row.workload->info.logger ? 48 : f.inputMiB + 64;
    PrintBar(name.c_str(), "peak " + Format("%.1f", f.peakMiB) + " MiB <= " + Format("%.1f", limit) + " MiB",
             f.peakMiB <= limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArguments(argc, argv, settings)) {
    std::fputs("usage: tarnwick-bench [--small] [--scale F] [--runs N] [--dir FOLDER] [--only W1]... [--verbose]\n", stderr);
    return 2;
  }
  SetDiagnosticStream(nullptr);
  std::error_code error;
  fs::create_directories(settings.folder, error);
  const fs::path work = fs::absolute(settings.folder);
  std::vector<Workload> workloads;
  for (const WorkloadInfo& info : Workloads()) {
    if (!settings.only.empty() && std::find(settings.only.begin(), settings.only.end(), info.name) == settings.only.end()) {
      continue;
    }
    const double size = std::max(1.0, static_cast<double>(info.fullSize) * settings.scale);
    workloads.push_back({info, static_cast<std::uint32_t>(size), {}});
  }
  std::printf("tarnwick-bench: scale %g, %d run(s) of each kind, medians; work folder %s\n", settings.scale,
              settings.runs, work.string().c_str());
  std::vector<Row> rows;
  for (Workload& w : workloads) {
    std::printf("%s: %s, %u %s ...\n", w.info.name, w.info.what, w.size, w.info.unit);
    std::fflush(stdout);
    Row row{&w, {}};
    if (!GenerateInput(w, work) || !Measure(w, settings, work, row.figures)) return 1;
    rows.push_back(row);
  }
  std::printf("\nFast and reference outputs byte for byte identical for every workload.\n");
  std::printf("Each run is a child process; the benchmark itself holds %.1f MiB.\n\n", ResidentMiB());
  PrintTable(rows);
  std::printf("\n");
  PrintBars(rows);
  std::printf("\n");
  PrintMarkdown(rows);

  // The exports of W1 and W2 (csv, npz, mat), each against a raw write of its bytes.
  std::vector<ExportBenchRow> exportRows;
  for (const Workload& w : workloads) {
    if ((Is(w, "W1") || Is(w, "W2")) && !BenchExports(w.info, w.size, work, settings.runs, settings.verbose, exportRows)) {
      return 1;
    }
  }
  PrintExportTables(exportRows);
  return 0;
}
