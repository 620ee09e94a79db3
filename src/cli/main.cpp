// tarnwick-convert: the conversion job of the dialog, run from a script.
//
//   tarnwick-convert [--events] [--quiet] [--trace] [-C DIR] [-j N] [-r] FILE|FOLDER...
//   tarnwick-convert --info [--json] FILE...
//
// Each FILE is one job on a worker thread of its own, up to N at once; a
// FOLDER stands for the files in it that Tarnwick converts (-r: and in its
// subfolders). The outputs go to the current directory, or to DIR.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch_run.h"
#include "cli/info_command.h"
#include "cli/table_flags.h"
#include "job/batch_inputs.h"
#include "job/conversion_job.h"
#include "job/diagnostics.h"
#include "job/result_code.h"
#include "options/option_table.h"
#include "platform/platform.h"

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
  options::OptionValues tableValues;
  AddTableFlags(app, tableValues);
  app.add_option("FILE", options.files, "Input files, each converted as one job, or folders of them")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kUsageError;
  }

  if (options.info) {
    std::vector<std::string> absolutePaths;
    for (const std::string& file : options.files) absolutePaths.push_back(AbsolutePath(file));
    return PrintCaptureInfo(options.files, absolutePaths, options.json);
  }
  std::size_t jobs = 1;
  if (!ParseJobCount(std::string(options::OptionValue(tableValues, "jobs")), jobs)) {
    std::fprintf(stderr, "tarnwick-convert: -j takes a count of jobs (0: one per processor)\n");
    return kUsageError;
  }
  const bool recurse = options::OptionValue(tableValues, "recurse") == "1";
  std::vector<BatchFile> files;
  for (const std::string& file : ExpandFolders(options.files, recurse)) files.push_back({file, AbsolutePath(file)});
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

  BatchPrinting printing;
  printing.events = options.events;
  printing.quiet = options.quiet;
  printing.showBar = !options.quiet && isatty(fileno(stderr)) != 0;
  const std::vector<ResultCode> codes = RunBatch(files, platform::CurrentDirectory().value_or(""), tableValues, jobs, printing);
  for (const ResultCode code : codes) {
    if (code != RC_OK) return code;
  }
  return 0;
}
