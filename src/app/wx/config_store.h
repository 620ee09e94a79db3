// The Linux dialog's settings store: a wxFileConfig file under the XDG
// configuration folder, $XDG_CONFIG_HOME/tarnwick/tarnwick.conf (by default
// ~/.config/tarnwick/tarnwick.conf).
#pragma once

#include <memory>

#include <wx/fileconf.h>
#include <wx/string.h>

#include "app/options_store.h"

class ConfigStore : public dialog::SettingsStore {
 public:
  explicit ConfigStore(const wxString& path = DefaultPath());

  std::optional<std::string> Read(std::string_view group, std::string_view key) const override;
  void Write(std::string_view group, std::string_view key, std::string_view value) override;
  void Remove(std::string_view group, std::string_view key) override;
  bool Flush() override;

  // $XDG_CONFIG_HOME (when it is an absolute path) or ~/.config, then
  // tarnwick/tarnwick.conf.
  static wxString DefaultPath();

 private:
  wxString path_;
  std::unique_ptr<wxFileConfig> config_;
};
