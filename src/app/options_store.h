// Where the dialogs keep their choices between runs, apart from any toolkit:
// text values under a group and a key. The Linux dialog keeps them through
// wxConfig, the Windows dialog in an INI file; the options and any other
// remembered value (such as the last folder used) go through here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "options/option_table.h"

namespace dialog {

// The group of the export options, one key per option name.
inline constexpr std::string_view OPTIONS_GROUP = "options";
// The group of remembered folders; LAST_FOLDER_KEY holds the last one used.
inline constexpr std::string_view FOLDERS_GROUP = "folders";
inline constexpr std::string_view LAST_FOLDER_KEY = "last";

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The value stored under `group` and `key`, or nothing.
  virtual std::optional<std::string> Read(std::string_view group, std::string_view key) const = 0;
  virtual void Write(std::string_view group, std::string_view key, std::string_view value) = 0;
  virtual void Remove(std::string_view group, std::string_view key) = 0;
  // Makes the writes lasting; false when they could not be kept.
  virtual bool Flush() = 0;
};

// The options stored for the dialogs: those the table offers in the dialogs
// and still accepts. A value the table refuses (a format that is gone, a flag
// that is not "0" or "1", a time that is no number) is dropped, and so is
// every stored option when together they do not resolve.
options::OptionValues LoadOptions(const SettingsStore& store);

// Stores `values` (every option the dialogs offer: those at their default
// are removed, so that nothing stored means the defaults) and flushes.
bool SaveOptions(SettingsStore& store, const options::OptionValues& values);

// `values` without the entries that equal their option's default.
options::OptionValues WithoutDefaults(const options::OptionValues& values);

// The options a dialog hands to its jobs in this run: read from the store
// the first time they are asked for, replaced by the Options window's OK.
class DialogOptions {
 public:
  explicit DialogOptions(SettingsStore& store) : store_(store) {}

  const options::OptionValues& Values();
  // Keeps `values` for this run and stores them; false when the store could
  // not keep them (they still hold until the program ends).
  bool Replace(const options::OptionValues& values);

 private:
  SettingsStore& store_;
  std::optional<options::OptionValues> values_;
};

}  // namespace dialog
