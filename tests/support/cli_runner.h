// Runs tarnwick-convert as a user's script would and collects what it says.
#pragma once

#include <string>

namespace testing_support {

struct CliRun {
  std::string output;  // standard output
  std::string errors;  // standard error
  int status = -1;     // exit status
};

// Runs the command-line converter with `arguments` (already quoted for the
// shell) in the current directory.
CliRun RunConverter(const std::string& arguments);

// The command-line converter's path, quoted for the shell (empty where the
// tests have none).
std::string ConverterCommand();

// `text` in single quotes for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace testing_support
