// tarnwick-convert: the conversion job of the dialog, run from a script.
//
//   tarnwick-convert [--events] [--quiet] [--trace] [-C DIR] [--plot png|svg|pdf] [--plot-size WxH] FILE...
//   tarnwick-convert --info [--json] FILE...
//
// Each FILE is one job on its own worker thread; the outputs go to the
// current directory, or to DIR. Ctrl-C (or SIGTERM) stops the running job
// after its current write and exits with 130; a second Ctrl-C ends at once.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/info_command.h"
#include "cli/plot_step.h"
#include "cli/status_queue.h"
#include "cli/table_flags.h"
#include "cli/wildcards.h"
#include "export/export.h"
#include "job/conversion_job.h"
#include "job/diagnostics.h"
#include "job/job_stop.h"
#include "job/result_code.h"
#include "job/status.h"
#include "options/export_settings.h"
#include "platform/platform.h"
#include "tarnwick_version.h"
#include "text/number_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
// The C runtime expands no wildcards: ExpandWildcards does, sorted.
extern "C" int _dowildcard;
int _dowildcard = 0;
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kStoppedStatus = 130;  // as a shell reports a program ended by Ctrl-C

// The first Ctrl-C asks the running job to stop after its current write; a
// second one ends the program at once.
#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (JobStopRequested()) _exit(kStoppedStatus);
  RequestJobStop();
  return TRUE;
}

void HandleStopSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
#else
extern "C" void OnStopSignal(int) {
  if (JobStopRequested()) _exit(kStoppedStatus);
  RequestJobStop();
}

void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
#endif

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
    // Failures always go to standard error; "Convert finished!" goes to
    // standard output, unless it carries the notifications alone (--events).
    const bool finished = event.value == RC_OK;
    if (!finished || !options.quiet) {
      std::FILE* stream = finished && !options.events ? stdout : stderr;
      const std::string line = file + ": " + (finished ? "Convert finished!" : ResultCodeAnsiText(event.value)) + "\n";
      std::fputs(line.c_str(), stream);
      std::fflush(stream);
    }
    return event.value;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
#ifdef _WIN32
  // Names in any script show as they are on the console.
  SetConsoleOutputCP(CP_UTF8);
#endif
  CLI::App app{"Converts instrument files (waveforms, measurement logs, sample logs) into CSV files.",
               "tarnwick-convert"};
  app.set_version_flag("--version", "tarnwick-convert " TARNWICK_VERSION, "Print the version and exit");
  app.add_flag("--events", options.events,
               "Print every status notification on standard output: started, progress N, finished CODE");
  app.add_flag("-q,--quiet", options.quiet, "Print no progress bar and no \"Convert finished!\" lines (errors still)");
  app.add_flag("--trace", options.trace, "Print the converters' developer diagnostics on standard error");
  app.add_option("-C,--directory", options.directory, "Write the outputs into DIR instead of the current directory");
  auto* info = app.add_flag("--info", options.info, "Print what each file holds, from its headers; write nothing");
  app.add_flag("--json", options.json, "With --info: one JSON object per file, one per line")->needs(info);
  AddTableFlags(app, options.exportOptions);
  app.add_option("FILE", options.files, "Input files, each converted as one job")->required();
  app.footer(
      "Errors go to standard error. Exit status: 0 when every file converted, else the code of the first\n"
      "failure, 2 for a usage error, 130 when stopped by Ctrl-C.\n"
      "\n"
      "Examples:\n"
      "  tarnwick-convert scope.bin run.mlg          convert two files into the current directory\n"
      "  tarnwick-convert -q -C out *.bin             every capture into out/, printing errors only\n"
      "  tarnwick-convert --events scope.bin          one line per notification, for scripts");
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

#ifdef _WIN32
  std::vector<std::string> typed;
  for (const std::string& file : options.files) {
    for (std::string& expanded : cli::ExpandWildcards(file)) typed.push_back(std::move(expanded));
  }
  options.files = std::move(typed);
#endif
  std::vector<std::string> absolutePaths;
  for (const std::string& file : options.files) absolutePaths.push_back(platform::AbsolutePath(file));
  PlotStep plotStep;
  std::string optionError;
  if (!ReadPlotStep(options.exportOptions, settings, plotStep, optionError)) {
    std::fprintf(stderr, "tarnwick-convert: %s\n", optionError.c_str());
    return kUsageError;
  }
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
  if (options.info) return PrintCaptureInfo(options.files, absolutePaths, options.json);

  StatusQueue queue;
  SetStatusWindow(&queue);
  HandleStopSignals();
  int exitStatus = 0;
  for (std::size_t i = 0; i < options.files.size() && !JobStopRequested(); ++i) {
    ResultCode code = RC_OK;
    if (plotStep.dataFiles) code = ConvertOne(options, options.files[i], absolutePaths[i], queue);
    if (code == RC_OK) {
      code = RunPlotStep(plotStep, options.files[i], absolutePaths[i], options.quiet, options.events ? stderr : stdout);
    }
    if (code != RC_OK && exitStatus == 0) exitStatus = code;
  }
  SetStatusWindow(nullptr);
  return JobStopRequested() ? kStoppedStatus : exitStatus;
}
