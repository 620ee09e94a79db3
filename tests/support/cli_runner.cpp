/*
 * Builds a shell command line for the converter, runs it through popen and gathers both output
 * streams and the exit status. Standard output comes through the pipe, standard error through a
 * temporary file read once the process has ended.
 */
#include "cli_runner.h"

#include <cstdio>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
    // one and reopens: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::string ConverterCommand() {
#if defined(TARNWICK_CONVERT_BINARY)
  return ShellQuote(TARNWICK_CONVERT_BINARY);
#else
  return {};
#endif
}

CliRun RunConverter(const std::string& arguments) {
  CliRun run;
#if defined(TARNWICK_CONVERT_BINARY) && !defined(_WIN32)
  // Standard error goes to a file outside the test's directory.
  char errorsPath[] = "/tmp/tarnwick-cli-errors-XXXXXX";
  const int errorsFile = mkstemp(errorsPath);
  if (errorsFile < 0) return run;
  close(errorsFile);
  const std::string command =
      ShellQuote(TARNWICK_CONVERT_BINARY) + " " + arguments + " 2>" + ShellQuote(errorsPath);
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = pclose(pipe);
    // A run ended by a signal gives -1, as does one that never started.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (std::FILE* errors = std::fopen(errorsPath, "rb")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, errors)) > 0) run.errors.append(buffer, got);
    std::fclose(errors);
  }
  std::remove(errorsPath);
#else
  (void)arguments;
#endif
  return run;
}

}  // namespace testing_support
