#include "app/options_store.h"

#include "options/export_settings.h"

namespace dialog {

namespace {

// Whether the option takes `value`: a choice or flag as the table says, a
// text as the settings read it on its own (how it goes with the others is
// checked for all together).
bool Accepts(const options::OptionSpec& tableEntry, const std::string& value) {
  if (tableEntry.kind != options::OptionKind::Text) return options::IsAcceptedValue(tableEntry, value);
  options::ExportSettings settings;
  std::string error;
  return options::ResolveSettings({{std::string(tableEntry.name), value}}, settings, error);
}

}  // namespace

options::OptionValues LoadOptions(const SettingsStore& store) {
  options::OptionValues values;
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    if ((tableEntry.places & options::IN_DIALOG) == 0) continue;
    std::optional<std::string> value = store.Read(OPTIONS_GROUP, tableEntry.name);
    if (value && Accepts(tableEntry, *value)) values.emplace(tableEntry.name, std::move(*value));
  }
  options::ExportSettings settings;
  std::string error;
  if (!options::ResolveSettings(values, settings, error)) values.clear();
  return WithoutDefaults(values);
}

bool SaveOptions(SettingsStore& store, const options::OptionValues& values) {
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    if ((tableEntry.places & options::IN_DIALOG) == 0) continue;
    const std::string_view value = options::OptionValue(values, tableEntry.name);
    if (value == tableEntry.defaultValue) {
      store.Remove(OPTIONS_GROUP, tableEntry.name);
    } else {
      store.Write(OPTIONS_GROUP, tableEntry.name, value);
    }
  }
  return store.Flush();
}

options::OptionValues WithoutDefaults(const options::OptionValues& values) {
  options::OptionValues kept;
  for (const auto& [name, value] : values) {
    const options::OptionSpec* tableEntry = options::FindOption(name);
    if (tableEntry == nullptr || value != tableEntry->defaultValue) kept.emplace(name, value);
  }
  return kept;
}

const options::OptionValues& DialogOptions::Values() {
  if (!values_) values_ = LoadOptions(store_);
  return *values_;
}

bool DialogOptions::Replace(const options::OptionValues& values) {
  values_ = WithoutDefaults(values);
  return SaveOptions(store_, *values_);
}

}  // namespace dialog
