// tarnwick-convert: the conversion job of the dialog, run from a script.
//
//   tarnwick-convert [--events] [--quiet] [--trace] [-C DIR] FILE...
//   tarnwick-convert --info [--json] FILE...
//
// Each FILE is one job on its own worker thread; the outputs go to the
// current directory, or to DIR.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/info_command.h"
#include "cli/status_queue.h"
#include "cli/table_flags.h"
#include "export/export.h"
#include "job/conversion_job.h"
#include "job/diagnostics.h"
#include "job/result_code.h"
#include "job/status.h"
#include "options/export_settings.h"
#include "text/number_text.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

constexpr int kUsageError = 2;

struct CliOptions {
  bool events = false;
  bool quiet = false;
  bool trace = false;
  std::string directory;
  std::vector<std::string> files;
  bool info = false;
  bool json = false;
  options::OptionValues exportOptions;  // the options table's flags as given
};

// Narrow paths are UTF-8 here (on Windows the manifest makes UTF-8 the ANSI
// code page). std::filesystem is told so explicitly: on Windows it would read
// a plain narrow string in another code page than the one it writes.
std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The file dialog hands the job full paths; a typed relative path is made
// absolute against the directory the command was started in.
std::string AbsolutePath(const std::string& file) {
  if (file.empty()) return file;
  std::error_code error;
  const std::u8string absolute = std::filesystem::absolute(Utf8Path(file), error).u8string();
  return error ? file : std::string(absolute.begin(), absolute.end());
}

void DrawProgressBar(int percent) {
  constexpr int kWidth = 40;
  const int filled = percent < 0 ? 0 : (percent > 100 ? kWidth : percent * kWidth / 100);
  std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] ";
  numtext::AppendInt(bar, percent, 3);
  bar += "%";
  std::fputs(bar.c_str(), stderr);
  std::fflush(stderr);
}

void PrintEvent(const StatusEvent& event) {
  std::string line;
  switch (event.kind) {
    case STATUS_STARTED: line = "started"; break;
    case STATUS_FINISHED: line = "finished " + numtext::IntText(event.value); break;
    case STATUS_PROGRESS: line = "progress " + numtext::IntText(event.value); break;
    default: line = "status " + numtext::IntText(event.kind) + " " + numtext::IntText(event.value); break;
  }
  line += '\n';
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// Runs one job and relays its notifications; returns its ResultCode.
ResultCode ConvertOne(const CliOptions& options, const std::string& file, const std::string& absolutePath,
                      StatusQueue& queue) {
  const bool showBar = !options.quiet && isatty(fileno(stderr)) != 0;
  SetJobInputPath(absolutePath);
  SetJobOptions(options.exportOptions);
  StartConversionJob();
  for (;;) {
    const StatusEvent event = queue.Next();
    if (options.events) PrintEvent(event);
    if (showBar && event.kind == STATUS_PROGRESS) DrawProgressBar(event.value);
    if (event.kind != STATUS_FINISHED) continue;
    if (showBar) std::fputs("\n", stderr);
    // What the code alone cannot say (the file that exists, the channel not there).
    if (const std::string message = exports::TakeJobMessage(); !message.empty()) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), message.c_str());
    }
    if (!options.quiet) {
      const char* text = event.value == RC_OK ? "Convert finished!" : ResultCodeAnsiText(event.value);
      // With --events, standard output carries the notifications alone.
      std::FILE* stream = options.events ? stderr : stdout;
      std::fprintf(stream, "%s: %s\n", file.c_str(), text);
      std::fflush(stream);
    }
    return event.value;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  CLI::App app{"Converts instrument files (waveforms, measurement logs, sample logs) into CSV files.",
               "tarnwick-convert"};
  app.add_flag("--events", options.events, "Print every status notification: started, progress N, finished CODE");
  app.add_flag("-q,--quiet", options.quiet, "Print no progress bar and no result messages");
  app.add_flag("--trace", options.trace, "Print the converters' developer diagnostics on standard error");
  app.add_option("-C,--directory", options.directory, "Write the outputs into DIR instead of the current directory");
  auto* info = app.add_flag("--info", options.info, "Print what each file holds, from its headers; write nothing");
  app.add_flag("--json", options.json, "With --info: one JSON object per file, one per line")->needs(info);
  AddTableFlags(app, options.exportOptions);
  app.add_option("FILE", options.files, "Input files, each converted as one job")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kUsageError;
  }

  options::ExportSettings settings;
  if (std::string error; !options::ResolveSettings(options.exportOptions, settings, error)) {
    std::fprintf(stderr, "tarnwick-convert: %s\n", error.c_str());
    return kUsageError;
  }

  std::vector<std::string> absolutePaths;
  for (const std::string& file : options.files) absolutePaths.push_back(AbsolutePath(file));
  if (options.info) return PrintCaptureInfo(options.files, absolutePaths, options.json);
  if (!options.directory.empty()) {
    std::error_code error;
    std::filesystem::current_path(Utf8Path(options.directory), error);
    if (error) {
      std::fprintf(stderr, "tarnwick-convert: cannot enter %s: %s\n", options.directory.c_str(),
                   error.message().c_str());
      return kUsageError;
    }
  }
  SetDiagnosticStream(options.trace ? stderr : nullptr);

  StatusQueue queue;
  SetStatusWindow(&queue);
  int exitStatus = 0;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const ResultCode code = ConvertOne(options, options.files[i], absolutePaths[i], queue);
    if (code != RC_OK && exitStatus == 0) exitStatus = code;
  }
  SetStatusWindow(nullptr);
  return exitStatus;
}
