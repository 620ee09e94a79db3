/*
 * Registers the command-line entries of the options table with CLI11, so that parsing writes what
 * the user gave into a map of option values.
 */
#include "cli/table_flags.h"

#include <string>
#include <vector>

namespace {

std::string FlagNames(const options::OptionSpec& tableEntry) {
  std::string names = "--" + std::string(tableEntry.name);
  // CLI11 reads "-r,--recurse" as two spellings of one option.
  if (!tableEntry.shortName.empty()) names = "-" + std::string(tableEntry.shortName) + "," + names;
  return names;
}

}  // namespace

void AddTableFlags(CLI::App& app, options::OptionValues& values) {
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    if ((tableEntry.places & options::IN_COMMAND_LINE) == 0) continue;
    const std::string name(tableEntry.name);
    if (tableEntry.kind == options::OptionKind::Flag) {
      // The callbacks run during parsing, after this function has returned: `name` is copied, but
      // `values` is held by reference and must outlive the parse. An option that is not given
      // leaves no entry.
      app.add_flag_callback(FlagNames(tableEntry), [&values, name] { values[name] = "1"; },
                            options::HelpWithDefault(tableEntry));
      continue;
    }
    CLI::Option* option = app.add_option_function<std::string>(
        FlagNames(tableEntry), [&values, name](const std::string& value) { values[name] = value; },
        options::HelpWithDefault(tableEntry));
    option->type_name(std::string(tableEntry.valueName));
    if (tableEntry.kind == options::OptionKind::Choice) {
      // Any other value becomes a parse error.
      option->check(CLI::IsMember(std::vector<std::string>(tableEntry.choices.begin(), tableEntry.choices.end())));
    }
  }
}
