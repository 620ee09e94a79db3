#include "cli/table_flags.h"

#include <string>
#include <vector>

namespace {

std::string FlagNames(const options::OptionSpec& spec) {
  std::string names = "--" + std::string(spec.name);
  if (!spec.shortName.empty()) names = "-" + std::string(spec.shortName) + "," + names;
  return names;
}

std::string HelpText(const options::OptionSpec& spec) {
  std::string help(spec.help);
  if (spec.kind != options::OptionKind::Flag && !spec.defaultValue.empty()) {
    help += " (default: " + std::string(spec.defaultValue) + ")";
  }
  return help;
}

}  // namespace

void AddTableFlags(CLI::App& app, options::OptionValues& values) {
  for (const options::OptionSpec& spec : options::OptionTable()) {
    if ((spec.places & options::IN_COMMAND_LINE) == 0) continue;
    const std::string name(spec.name);
    if (spec.kind == options::OptionKind::Flag) {
      app.add_flag_callback(FlagNames(spec), [&values, name] { values[name] = "1"; }, HelpText(spec));
      continue;
    }
    CLI::Option* option = app.add_option_function<std::string>(
        FlagNames(spec), [&values, name](const std::string& value) { values[name] = value; }, HelpText(spec));
    option->type_name(std::string(spec.valueName));
    if (spec.kind == options::OptionKind::Choice) {
      option->check(CLI::IsMember(std::vector<std::string>(spec.choices.begin(), spec.choices.end())));
    }
  }
}
