// tarnwick-bench: the converters' speed and memory on the workloads W1 to W6.
//
// For each workload, runs of four kinds alternate (fast, process, reference,
// raw, fast, ...), each in a child process of its own:
//   fast       the product's converter, called in the child;
//   process    the whole command: tarnwick-convert run on the inputs as a
//              child process, timed by the wall clock from its start to its
//              end (the converter's own start, job threads and exit included);
//   reference  the straightforward writers of bench/reference (one printf per
//              number into a growing string); their files must be byte for byte
//              those of the fast converter and of the command, or the
//              benchmark fails;
//   raw        writing the fast converter's output bytes in pieces of 1 MiB,
//              file by file, into the same work folder: the floor no converter
//              can beat.
// W6 is 500 tiny captures converted by one command, reported in files per
// second. The table gives medians over the runs and each bar's verdict;
// timing never makes the benchmark fail.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "child_run.h"
#include "export_bench.h"
#include "plot_bench.h"
#include "waveform/conversion_options.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "reference_logs.h"
#include "reference_waveform.h"
#include "samples.h"
#include "waveform/csv_writer.h"
#include "capture/recognise.h"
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
  fs::path converter;             // tarnwick-convert; beside the benchmark unless given
  std::vector<std::string> convertArgs;  // given to every run of the command
  std::vector<std::string> alsoArgs;     // W6 is also run with these (e.g. "-j 2"), when given
  bool exportsOnly = false;              // only the exports' table (csv, npz, mat, hdf5 of W1 and W2)
};

// Splits "-j 2" into its words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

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
    } else if (arg == "--exports") {
      settings.exportsOnly = true;
    } else if (arg == "--only" && hasValue) {
      settings.only.emplace_back(argv[++i]);
    } else if (arg == "--converter" && hasValue) {
      settings.converter = argv[++i];
    } else if (arg == "--convert-args" && hasValue) {
      settings.convertArgs = Words(argv[++i]);
    } else if (arg == "--also" && hasValue) {
      settings.alsoArgs = Words(argv[++i]);
    } else {
      return false;
    }
  }
  return settings.scale > 0;
}

// ---------------------------------------------------------------- workloads

struct Workload {
  WorkloadInfo info;
  std::uint32_t size = 0;          // points, frames or records; files for W6
  std::vector<fs::path> inputs;
};

bool Is(const Workload& w, const char* name) { return std::strcmp(w.info.name, name) == 0; }

// W6: the sample generator's version 2 capture of 100 points (16-bit CH1 and
// CH2, F1 and F2, three digital lines), as many files as its size says.
const WorkloadInfo kTinyCaptures{"W6", "version 2 captures of 100 points, one command", "files", 500, false};
constexpr std::uint32_t kTinyPoints = 100;
// The small-files row of the exports: this many captures of kTinyPoints points.
constexpr std::uint32_t kSmallFiles = 300;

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

// The output a log converter writes for `input`: its name with ".csv".
std::string LogOutput(const fs::path& input) { return input.stem().string() + ".csv"; }

bool ConvertFast(const Workload& w) {
  for (const fs::path& path : w.inputs) {
    const std::string input = path.string();
    ResultCode code;
    if (Is(w, "W4")) {
      SampleLogHeader header;
      InitSampleLogHeader(header);
      code = ConvertSampleLog(input.c_str(), header, LogOutput(path).c_str());
    } else if (Is(w, "W5")) {
      MeasureLogHeader header;
      InitMeasureLogHeader(header);
      code = ConvertMeasureLog(input.c_str(), header, LogOutput(path).c_str());
    } else {
      ConversionOptions options = JobOptions();
      code = ConvertWaveform(options, input.c_str());
    }
    if (code != RC_OK) return false;
  }
  return true;
}

bool ConvertReference(const Workload& w) {
  for (const fs::path& path : w.inputs) {
    const std::string input = path.string();
    ResultCode code;
    if (Is(w, "W4")) {
      code = ReferenceConvertSampleLog(input.c_str(), LogOutput(path).c_str());
    } else if (Is(w, "W5")) {
      code = ReferenceConvertMeasureLog(input.c_str(), LogOutput(path).c_str());
    } else {
      ConversionOptions options = JobOptions();
      code = ConvertWaveformWith(options, input.c_str(), ReferenceWriteWaveformCsv);
    }
    if (code != RC_OK) return false;
  }
  return true;
}

// The command line of a whole-process run: the converter, quiet, the extra
// arguments, then every input.
std::vector<std::string> CommandLine(const Settings& settings, const Workload& w,
                                     const std::vector<std::string>& extra) {
  std::vector<std::string> command = {settings.converter.string(), "--quiet"};
  command.insert(command.end(), settings.convertArgs.begin(), settings.convertArgs.end());
  command.insert(command.end(), extra.begin(), extra.end());
  for (const fs::path& input : w.inputs) command.push_back(input.string());
  return command;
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
    difference = "different numbers of files in " + fast.string() + " and " + reference.string();
    return false;
  }
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].filename() != theirs[i].filename() || !SameBytes(ours[i], theirs[i])) {
      difference = ours[i].string() + " differs from " + theirs[i].string();
      return false;
    }
  }
  return true;
}

// The raw write: every output file, its bytes written with the buffered
// stream in pieces of 1 MiB, into the current folder, taken from the start
// of one fast output.
constexpr std::size_t kRawPieceBytes = std::size_t{1} << 20;

struct RawFile {
  std::string name;
  std::uint64_t bytes = 0;
};

struct RawWrite {
  std::vector<RawFile> files;
  fs::path source;          // a fast output whose start fills `bytes`
  std::vector<char> bytes;  // one piece
};

// Fills the bytes to write (in the child, so the benchmark itself stays small).
bool PrepareRawBytes(RawWrite& raw) {
  raw.bytes.assign(kRawPieceBytes, '0');
  std::FILE* source = std::fopen(raw.source.string().c_str(), "rb");
  if (source == nullptr) return false;
  const std::size_t got = std::fread(raw.bytes.data(), 1, raw.bytes.size(), source);
  std::fclose(source);
  for (std::size_t i = got; got > 0 && i < raw.bytes.size(); ++i) raw.bytes[i] = raw.bytes[i % got];
  return true;
}

bool WriteRaw(const RawWrite& raw) {
  for (const RawFile& file : raw.files) {
    std::FILE* out = std::fopen(file.name.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = true;
    for (std::uint64_t left = file.bytes; ok && left > 0;) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kRawPieceBytes));
      ok = std::fwrite(raw.bytes.data(), 1, piece, out) == piece;
      left -= piece;
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok) return false;
  }
  return true;
}

// The data rows of a file: its lines after the column-header line
// ("Second,..." or "Time,...").
std::uint64_t DataRows(const fs::path& file) {
  std::uint64_t lines = 0;
  std::uint64_t headerLines = 0;
  std::string lineHead;
  bool headerDone = false;
  ReadBlocks(file, [&](const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!headerDone && lineHead.size() < 6) lineHead += data[i];
      if (data[i] != '\n') continue;
      ++lines;
      if (!headerDone) {
        headerDone = lineHead.rfind("Second", 0) == 0 || lineHead.rfind("Time,", 0) == 0;
        headerLines = lines;
        lineHead.clear();
      }
    }
  });
  return headerDone ? lines - headerLines : 0;
}

// ---------------------------------------------------------------- measuring

struct Figures {
  std::vector<double> fast, process, reference, raw;  // seconds per run
  std::vector<double> also;                           // W6 with the extra arguments
  std::vector<double> fastCpu, processCpu, rawCpu;    // processor seconds per run
  double peakMiB = 0;                                 // the largest fast run's peak
  double processPeakMiB = 0;                          // the largest command's peak
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
  double inputMiB = 0;
};

bool Fail(const std::string& what) {
  std::fprintf(stderr, "tarnwick-bench: %s\n", what.c_str());
  return false;
}

bool GenerateInputs(Workload& w, const fs::path& folder) {
  const std::string name = w.info.name;
  const bool tiny = Is(w, "W6");
  const std::uint32_t files = tiny ? w.size : 1;
  for (std::uint32_t i = 0; i < files; ++i) {
    const std::string stem = tiny ? name + "-" + std::to_string(1000 + i).substr(1) : name;
    w.inputs.push_back(fs::absolute(folder / (stem + InputExtension(w))));
  }
  const ChildResult made = RunInChild([] { return true; }, [&] {
    if (!tiny) return WriteWorkload(name, w.inputs.front().string(), w.size);
    const Bytes capture = VersionCaptureBytes(DemoVersionCapture(kTinyPoints, 2));
    return std::all_of(w.inputs.begin(), w.inputs.end(),
                       [&](const fs::path& input) { return WriteFileBytes(input.string(), capture); });
  });
  return made.ok || Fail("cannot write the inputs of workload " + name + " into " + folder.string());
}

// The fast, command and reference outputs are the same bytes; the first fast
// output also sets the raw write's files.
bool CheckFirstRun(const Workload& w, const fs::path& fast, const fs::path& process, const fs::path& reference,
                   RawWrite& raw, Figures& figures) {
  std::string difference;
  if (!SameFiles(fast, reference, difference) || !SameFiles(process, reference, difference)) {
    return Fail(std::string(w.info.name) + ": OUTPUTS DIFFER: " + difference);
  }
  const std::vector<fs::path> files = FilesIn(fast);
  if (files.empty()) return Fail(std::string(w.info.name) + ": the converter wrote no file");
  raw.source = files.front();
  for (const fs::path& file : files) {
    raw.files.push_back({file.filename().string(), fs::file_size(file)});
    figures.rows += DataRows(file);
    figures.bytes += raw.files.back().bytes;
  }
  return true;
}

// A whole-process run in an empty `folder`.
ChildResult RunProcess(const std::vector<std::string>& command, const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  return RunCommand(command, folder.string());
}

bool Measure(const Workload& w, const Settings& settings, const fs::path& work, Figures& figures) {
  const fs::path fast = work / "fast";
  const fs::path process = work / "process";
  const fs::path reference = work / "reference";
  const fs::path rawFolder = work / "raw";
  const std::string name = w.info.name;
  const bool alsoRun = Is(w, "W6") && !settings.alsoArgs.empty();
  RawWrite raw;
  for (int run = 0; run < settings.runs; ++run) {
    const ChildResult f = RunInChild([&] { return EnterEmptyFolder(fast); }, [&] { return ConvertFast(w); });
    if (!f.ok) return Fail(name + ": the fast conversion failed");
    figures.fast.push_back(f.seconds);
    figures.fastCpu.push_back(f.cpuSeconds);
    figures.peakMiB = std::max(figures.peakMiB, f.peakMiB);
    const ChildResult p = RunProcess(CommandLine(settings, w, {}), process);
    if (!p.ok) return Fail(name + ": the command " + settings.converter.string() + " failed");
    figures.process.push_back(p.seconds);
    figures.processCpu.push_back(p.cpuSeconds);
    figures.processPeakMiB = std::max(figures.processPeakMiB, p.peakMiB);
    ChildResult a;
    if (alsoRun) {
      a = RunProcess(CommandLine(settings, w, settings.alsoArgs), work / "process-also");
      if (!a.ok) return Fail(name + ": the command with the extra arguments failed");
      figures.also.push_back(a.seconds);
    }
    const ChildResult r = RunInChild([&] { return EnterEmptyFolder(reference); }, [&] { return ConvertReference(w); });
    if (!r.ok) return Fail(name + ": the reference conversion failed");
    figures.reference.push_back(r.seconds);
    if (run == 0 && !CheckFirstRun(w, fast, process, reference, raw, figures)) return false;
    std::string difference;
    if (run == 0 && alsoRun && !SameFiles(work / "process-also", reference, difference)) {
      return Fail(name + ": OUTPUTS DIFFER with the extra arguments: " + difference);
    }
    const ChildResult b = RunInChild([&] { return EnterEmptyFolder(rawFolder) && PrepareRawBytes(raw); },
                                     [&] { return WriteRaw(raw); });
    if (!b.ok) return Fail(name + ": the raw write failed");
    figures.raw.push_back(b.seconds);
    figures.rawCpu.push_back(b.cpuSeconds);
    if (settings.verbose) {
      std::printf("  run %d: fast %.3f s (processor %.3f s, %.1f MiB), process %.3f s (processor %.3f s), "
                  "reference %.3f s, raw %.3f s (processor %.3f s)",
                  run + 1, f.seconds, f.cpuSeconds, f.peakMiB, p.seconds, p.cpuSeconds, r.seconds, b.seconds,
                  b.cpuSeconds);
      if (alsoRun) std::printf(", process with extra arguments %.3f s", a.seconds);
      std::printf("\n");
    }
  }
  figures.inputMiB = 0;
  for (const fs::path& input : w.inputs) figures.inputMiB += static_cast<double>(fs::file_size(input)) / 1048576.0;
  std::error_code ignored;
  for (const fs::path& folder : {fast, process, work / "process-also", reference, rawFolder}) fs::remove_all(folder, ignored);
  for (const fs::path& input : w.inputs) fs::remove(input, ignored);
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
// The same for the whole command.
double ProcessRawRatio(const Figures& f) { return Median(f.process) / Median(f.raw); }
// Input files per second of the whole command (W6).
double FilesPerSecond(const Row& row, const std::vector<double>& seconds) {
  return static_cast<double>(row.workload->inputs.size()) / Median(seconds);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The spread of the runs: "lowest-highest".
std::string Spread(const std::vector<double>& values) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return Format("%.3f", *low) + "-" + Format("%.3f", *high);
}

void PrintTable(const std::vector<Row>& rows) {
  std::printf("%-4s %10s %10s %8s %8s %8s %8s %8s %12s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "", "size", "rows",
              "out MB", "fast s", "proc s", "ref s", "raw s", "rows/s", "MB/s", "ref/fast", "fast/raw", "proc/raw",
              "peak MiB", "in MiB", "fast cpu", "proc cpu", "raw cpu");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    std::printf("%-4s %10u %10llu %8.1f %8.3f %8.3f %8.3f %8.3f %12.0f %8.1f %8.2f %8.2f %8.2f %8.1f %8.1f %8.3f %8.3f "
                "%8.3f\n",
                row.workload->info.name, row.workload->size, static_cast<unsigned long long>(f.rows),
                static_cast<double>(f.bytes) / 1e6, Median(f.fast), Median(f.process), Median(f.reference),
                Median(f.raw), RowsPerSecond(f), MegabytesPerSecond(f), ReferenceRatio(f), RawRatio(f),
                ProcessRawRatio(f), f.peakMiB, f.inputMiB, Median(f.fastCpu), Median(f.processCpu), Median(f.rawCpu));
  }
  std::printf("\nSpread over the runs (lowest-highest seconds):\n");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    std::printf("%-4s fast %s, process %s, raw %s", row.workload->info.name, Spread(f.fast).c_str(),
                Spread(f.process).c_str(), Spread(f.raw).c_str());
    if (!f.also.empty()) std::printf(", process with extra arguments %s", Spread(f.also).c_str());
    std::printf("\n");
  }
}

void PrintTinyFiles(const Row& row, const Settings& settings) {
  const Figures& f = row.figures;
  std::string args;
  for (const std::string& word : settings.convertArgs) args += " " + word;
  std::printf("\n%s: %zu files by one command (tarnwick-convert --quiet%s): %.0f files/s; in process %.0f files/s\n",
              row.workload->info.name, row.workload->inputs.size(), args.c_str(), FilesPerSecond(row, f.process),
              FilesPerSecond(row, f.fast));
  if (f.also.empty()) {
    std::printf("%s with extra arguments (--also \"-j 2\"): not measured\n", row.workload->info.name);
    return;
  }
  std::string also;
  for (const std::string& word : settings.alsoArgs) also += " " + word;
  std::printf("%s with%s: %.0f files/s, %.2f x the files/s without\n", row.workload->info.name, also.c_str(),
              FilesPerSecond(row, f.also), Median(f.process) / Median(f.also));
}

void PrintMarkdown(const std::vector<Row>& rows) {
  std::printf("| Workload | Rows/s | MB/s | × reference | × raw write | Whole process: s, × raw write | Peak memory |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    std::printf("| %s: %s, %u %s | %s | %.0f | %.2f | %.2f | %.3f s, %.2f | %.1f MiB |\n", row.workload->info.name,
                row.workload->info.what, row.workload->size, row.workload->info.unit,
                Format("%.3g", RowsPerSecond(f) / 1e6).append(" M").c_str(), MegabytesPerSecond(f),
                ReferenceRatio(f), RawRatio(f), Median(f.process), ProcessRawRatio(f), f.peakMiB);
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
      PrintBar(name.c_str(), "fast/raw " + Format("%.2f", RawRatio(f)) + " <= 1.3", RawRatio(f) <= 1.3);
    }
    if (name == "W6") {
      const double files = FilesPerSecond(row, f.process);
      PrintBar(name.c_str(), "command " + Format("%.0f", files) + " files/s >= 2000", files >= 2000);
      if (!f.also.empty()) {
        const double gain = Median(f.process) / Median(f.also);
        PrintBar(name.c_str(), "extra arguments " + Format("%.2f", gain) + " x files/s >= 1.6", gain >= 1.6);
      }
    }
    const double limit = row.workload->info.logger ? 48 : f.inputMiB + 64;
    PrintBar(name.c_str(), "peak " + Format("%.1f", f.peakMiB) + " MiB <= " + Format("%.1f", limit) + " MiB",
             f.peakMiB <= limit);
  }
}

// The exports of W1 and W2 (csv, npz, mat, hdf5), each against a raw write of its bytes.
bool MeasureExports(const std::vector<Workload>& workloads, const Settings& settings, const fs::path& work) {
  std::vector<ExportBenchRow> exportRows;
  for (const Workload& w : workloads) {
    if ((Is(w, "W1") || Is(w, "W2")) && !BenchExports(w.info, w.size, work, settings.runs, settings.verbose, exportRows)) {
      return false;
    }
  }
  PrintExportTables(exportRows);
  // Beside W6: small captures in every format, against classic.
  const bool small = std::any_of(workloads.begin(), workloads.end(), [](const Workload& w) { return Is(w, "W6"); });
  std::vector<SmallFilesRow> smallRows;
  if (small && !BenchSmallFiles(kSmallFiles, kTinyPoints, work, settings.runs, settings.verbose, smallRows)) return false;
  PrintSmallFilesTable(smallRows, kSmallFiles, kTinyPoints);
  std::printf("\n");
  return true;
}

// tarnwick-convert beside the benchmark's own executable.
fs::path ConverterBesideUs() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path("tarnwick-convert") : self.parent_path() / "tarnwick-convert";
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArguments(argc, argv, settings)) {
    std::fputs("usage: tarnwick-bench [--small] [--scale F] [--runs N] [--dir FOLDER] [--only W1]... [--verbose] [--exports]\n"
               "                      [--converter PATH] [--convert-args \"ARGS\"] [--also \"ARGS\"]\n",
               stderr);
    return 2;
  }
  if (settings.converter.empty()) settings.converter = ConverterBesideUs();
  settings.converter = fs::absolute(settings.converter);
  if (access(settings.converter.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "tarnwick-bench: no converter at %s (--converter PATH)\n", settings.converter.c_str());
    return 2;
  }
  std::error_code error;
  fs::create_directories(settings.folder, error);
  const fs::path work = fs::absolute(settings.folder);
  std::vector<WorkloadInfo> infos = Workloads();
  infos.push_back(kTinyCaptures);
  std::vector<Workload> workloads;
  for (const WorkloadInfo& info : infos) {
    if (!settings.only.empty() && std::find(settings.only.begin(), settings.only.end(), info.name) == settings.only.end()) {
      continue;
    }
    const double size = std::max(1.0, static_cast<double>(info.fullSize) * settings.scale);
    // The tiny captures stay 500 files but for the smallest runs.
    const double tinyFiles = std::max(10.0, std::min(1.0, settings.scale * 20) * info.fullSize);
    workloads.push_back({info, static_cast<std::uint32_t>(std::strcmp(info.name, "W6") == 0 ? tinyFiles : size), {}});
  }
  std::printf("tarnwick-bench: scale %g, %d run(s) of each kind, medians; work folder %s; command %s\n", settings.scale,
              settings.runs, work.string().c_str(), settings.converter.c_str());
  if (settings.exportsOnly) return MeasureExports(workloads, settings, work) ? 0 : 1;
  std::vector<Row> rows;
  rows.reserve(workloads.size());
  for (Workload& w : workloads) {
    std::printf("%s: %s, %u %s ...\n", w.info.name, w.info.what, w.size, w.info.unit);
    std::fflush(stdout);
    Row row{&w, {}};
    if (!GenerateInputs(w, work) || !Measure(w, settings, work, row.figures)) return 1;
    rows.push_back(row);
  }
  std::printf("\nFast, command and reference outputs byte for byte identical for every workload.\n");
  std::printf("Each run is a child process; the benchmark itself holds %.1f MiB.\n\n", ResidentMiB());
  PrintTable(rows);
  for (const Row& row : rows) {
    if (Is(*row.workload, "W6")) PrintTinyFiles(row, settings);
  }
  std::printf("\n");
  PrintBars(rows);
  std::printf("\n");
  PrintMarkdown(rows);

  if (!MeasureExports(workloads, settings, work)) return 1;
  return MeasurePlots({settings.scale, settings.runs, work, settings.only, settings.verbose}) ? 0 : 1;
}
