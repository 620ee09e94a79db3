// tarnwick-convert: the conversion job of the dialog, run from a script.
//
//   tarnwick-convert [--events] [--quiet] [--trace] [-C DIR] [-j N] [-r] [--plot png|svg|pdf] [--plot-size WxH]
//                    FILE|FOLDER...
//   tarnwick-convert --info [--json] [-r] [--channels LIST] [--from T] [--to T] FILE|FOLDER...
//
// Each FILE is one job on a worker thread of its own, up to N at once; a
// FOLDER stands for the files in it that Tarnwick converts (-r: and in its
// subfolders). The outputs go to the current directory, or to DIR. Ctrl-C
// (or SIGTERM) stops the running jobs after their current write, starts no
// further one and exits with 130; a second Ctrl-C ends at once.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch_run.h"
#include "cli/info_command.h"
#include "cli/plot_step.h"
#include "cli/table_flags.h"
#include "cli/terminal.h"
#include "cli/wildcards.h"
#include "job/run_plan.h"
#include "job/batch_inputs.h"
#include "base/job_context.h"
#include "base/result_code.h"
#include "options/export_settings.h"
#include "platform/platform.h"
#include "tarnwick_version.h"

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

// The run's stop, shared by every job of its batch. The first Ctrl-C sets it:
// the running jobs stop after their current write; a second one ends the
// program at once.
JobStopFlag g_runStop{false};

void OnStopAsked() {
  if (g_runStop.load()) _exit(kStoppedStatus);
  g_runStop.store(true);
}

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  OnStopAsked();
  return TRUE;
}

void HandleStopSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
#else
extern "C" void OnStopSignal(int) { OnStopAsked(); }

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

// --info takes of the table's options those that narrow what it describes
// (--channels, --from, --to) and -r; it says what a conversion to a new
// format would write of them.
bool ResolveInfoSettings(const options::OptionValues& values, options::ExportSettings& settings,
                         std::string& error) {
  constexpr std::string_view kForInfo[] = {"channels", "from", "to", "recurse"};
  for (const auto& [name, value] : values) {
    const options::OptionSpec* tableEntry = options::FindOption(name);
    if (tableEntry == nullptr || value == tableEntry->defaultValue) continue;
    if (std::find(std::begin(kForInfo), std::end(kForInfo), name) == std::end(kForInfo)) {
      error = "--" + name + " does not apply to --info (it takes --channels, --from, --to and -r)";
      return false;
    }
  }
  options::OptionValues described = values;
  described["format"] = "csv";
  return options::ResolveSettings(described, settings, error);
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
  auto* info = app.add_flag("--info", options.info,
                            "Print what each file holds, from its headers, and what a conversion with --channels, "
                            "--from and --to would write of it; write nothing");
  app.add_flag("--json", options.json, "With --info: one JSON object per file, one per line")->needs(info);
  AddTableFlags(app, options.exportOptions);
  app.add_option("FILE", options.files, "Input files, each converted as one job, or folders of them")->required();
  app.footer(
      "Errors go to standard error. Exit status: 0 when every file converted, else the code of the first\n"
      "failure, 2 for a usage error, 130 when stopped by Ctrl-C.\n"
      "\n"
      "Examples:\n"
      "  tarnwick-convert scope.bin run.mlg          convert two files into the current directory\n"
      "  tarnwick-convert -q -C out *.bin             every capture into out/, printing errors only\n"
      "  tarnwick-convert -j 0 -r -C out captures     every file below captures/, one job per processor\n"
      "  tarnwick-convert --events scope.bin          one line per notification, for scripts\n"
      "  tarnwick-convert --format csv --channels CH1 --from 0 scope.bin\n"
      "                                               CH1 from 0 s on, as a tidy CSV file\n"
      "  tarnwick-convert --format none --plot png scope.bin   the picture alone\n"
      "  tarnwick-convert --info --channels CH1 --from 0 captures   what those would write of each file");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kUsageError;
  }

  options::ExportSettings settings;
  if (std::string error; !(options.info ? ResolveInfoSettings(options.exportOptions, settings, error)
                                        : options::ResolveSettings(options.exportOptions, settings, error))) {
    PrintLine(stderr, "tarnwick-convert: " + error);
    return kUsageError;
  }

#ifdef _WIN32
  std::vector<std::string> typed;
  for (const std::string& file : options.files) {
    for (std::string& expanded : cli::ExpandWildcards(file)) typed.push_back(std::move(expanded));
  }
  options.files = std::move(typed);
#endif
  std::size_t jobs = 1;
  if (!ParseJobCount(std::string(options::OptionValue(options.exportOptions, "jobs")), jobs)) {
    PrintLine(stderr, "tarnwick-convert: -j takes a count of jobs (0: one per processor)");
    return kUsageError;
  }
  // A folder stands for its files, for --info as for a conversion.
  std::vector<std::string> emptyFolders;
  options.files =
      ExpandFolders(options.files, options::OptionValue(options.exportOptions, "recurse") == "1", &emptyFolders);
  for (const std::string& folder : emptyFolders) PrintLine(stderr, folder + ": no files to convert");
  const std::vector<std::string> absolutePaths = platform::AbsolutePaths(options.files);
  PlotStep plotStep;
  std::string optionError;
  if (!ReadPlotStep(settings, plotStep, optionError)) {
    PrintLine(stderr, "tarnwick-convert: " + optionError);
    return kUsageError;
  }
  if (!options.directory.empty()) {
    std::error_code error;
    std::filesystem::current_path(Utf8Path(options.directory), error);
    if (error) {
      PrintLine(stderr, "tarnwick-convert: cannot enter " + options.directory + ": " + error.message());
      return kUsageError;
    }
  }
  // The run's context, on the main thread too: --info reads headers here.
  const JobContext context{&g_runStop, options.trace ? stderr : nullptr};
  const ThreadJobContext runContext(context);
  if (options.info) return PrintCaptureInfo(options.files, absolutePaths, options.json, settings);

  HandleStopSignals();
  std::vector<BatchFile> files;
  for (std::size_t i = 0; i < options.files.size(); ++i) files.push_back({options.files[i], absolutePaths[i]});
  const std::string outputFolder = platform::CurrentDirectory().value_or("");
  const exports::RunPlan plan = exports::PlanRun(absolutePaths, outputFolder, options.exportOptions, options.files);
  BatchPrinting printing;
  printing.events = options.events;
  printing.quiet = options.quiet;
  printing.showBar = !options.quiet && isatty(fileno(stderr)) != 0;
  std::FILE* plotStream = options.events ? stderr : stdout;
  const std::vector<JobResult> results =
      RunBatch(files, outputFolder, options.exportOptions, jobs, printing, plan, PlotDrawer(plotStep), context,
               [&](std::size_t i) {
                 ReportPicture(plotStep, options.files[i], absolutePaths[i], options.quiet, plotStream);
                 return RC_OK;
               });
  for (const std::string& warning : exports::SharedClassicFiles(results, options.files)) {
    PrintLine(stderr, "tarnwick-convert: warning: " + warning);
  }
  if (g_runStop.load()) return kStoppedStatus;
  for (const JobResult& result : results) {
    if (result.code != RC_OK) return result.code;
  }
  return 0;
}
