// The Windows dialog's settings store: an INI file, by default
// %APPDATA%\Tarnwick\tarnwick.ini, read and written through the system's
// profile functions. Values are UTF-8 outside and UTF-16 in the file.
#pragma once

#include <string>

#include "app/options_store.h"

class IniStore : public dialog::SettingsStore {
 public:
  // The file at `path`; an empty path keeps nothing.
  explicit IniStore(std::wstring path = DefaultPath());

  std::optional<std::string> Read(std::string_view group, std::string_view key) const override;
  void Write(std::string_view group, std::string_view key, std::string_view value) override;
  void Remove(std::string_view group, std::string_view key) override;
  bool Flush() override;

  // %APPDATA%\Tarnwick\tarnwick.ini; empty without APPDATA.
  static std::wstring DefaultPath();

 private:
  // Makes the file's folder (one level, below a folder that exists).
  bool MakeFolder() const;

  std::wstring path_;
  bool written_ = true;  // every write since the last Flush succeeded
};
