#include "cli_runner.h"

#include <cstdio>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace testing_support {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

CliRun RunConverter(const std::string& arguments) {
  CliRun run;
#if defined(TARNWICK_CONVERT_BINARY) && !defined(_WIN32)
  const std::string command = ShellQuote(TARNWICK_CONVERT_BINARY) + " " + arguments + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
  (void)arguments;
#endif
  return run;
}

}  // namespace testing_support
