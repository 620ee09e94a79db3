/*
 * Keeps the dialogs' export options between runs, storing just those that differ from their
 * defaults. LoadOptions checks each stored value alone and then all together, SaveOptions writes
 * or removes one key per option, and DialogOptions holds the result in memory so that the store is
 * read at most once.
 */
#include "app/options_store.h"

#include <algorithm>

#include "app/options_window_logic.h"
#include "options/export_settings.h"
#include "plot/picture_settings.h"

namespace dialog {

namespace {

// Whether the option takes `value` on its own: a choice among those the
// window offers, a flag or a text as the settings read it (how it goes with
// the others is checked for all together).
bool Accepts(const options::OptionSpec& tableEntry, const std::string& value) {
  // The offered list can be shorter than the table's: a picture kind this build cannot write is
  // refused here, before the general check.
  if (tableEntry.kind == options::OptionKind::Choice) {
    const std::vector<std::string_view> offered = OfferedChoices(tableEntry);
    if (std::find(offered.begin(), offered.end(), value) == offered.end()) return false;
  }
  std::string error;
  return options::CheckOptionValue(tableEntry.name, value, error);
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
  options::PictureSettings picture;
  std::string error;
  // The picture is resolved from the settings, so it comes second. One clash drops every value,
  // since nothing tells which of them is to blame.
  if (!options::ResolveSettings(values, settings, error) || !options::ResolvePicture(settings, picture, error)) {
    values.clear();
  }
  return WithoutDefaults(values);
}

bool SaveOptions(SettingsStore& store, const options::OptionValues& values) {
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    if ((tableEntry.places & options::IN_DIALOG) == 0) continue;
    const std::string_view value = options::OptionValue(values, tableEntry.name);
    if (value == tableEntry.defaultValue) {
      // Removing the key also clears an older choice stored by an earlier save.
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
    // A name the table does not know has no default to compare with and is kept.
    if (tableEntry == nullptr || value != tableEntry->defaultValue) kept.emplace(name, value);
  }
  return kept;
}

// The reference shows the new values after a later Replace; copy them to keep the old ones.
const options::OptionValues& DialogOptions::Values() {
  if (!values_) values_ = LoadOptions(store_);
  return *values_;
}

bool DialogOptions::Replace(const options::OptionValues& values) {
  values_ = WithoutDefaults(values);
  return SaveOptions(store_, *values_);
}

}  // namespace dialog
