/*
 * Settings are strings found by group and key, UTF-8 for the caller and wxString inside. Writes
 * and removals go to the wxFileConfig object in memory, and Flush makes the folder if needed and
 * then saves them.
 */
#include "app/wx/config_store.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace {

// The leading slash makes the path absolute, so the config's current group does not matter: "a"
// and "b" give "/a/b".
wxString Entry(std::string_view group, std::string_view key) {
  return "/" + wxString::FromUTF8(group.data(), group.size()) + "/" + wxString::FromUTF8(key.data(), key.size());
}

}  // namespace

ConfigStore::ConfigStore(const wxString& path)
    : path_(path),
      config_(std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, path, wxEmptyString,
                                             wxCONFIG_USE_LOCAL_FILE)) {}

std::optional<std::string> ConfigStore::Read(std::string_view group, std::string_view key) const {
  wxString value;
  // A missing entry gives nullopt, which keeps it distinct from a stored empty string.
  if (!config_->Read(Entry(group, key), &value)) return std::nullopt;
  const wxScopedCharBuffer utf8 = value.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

void ConfigStore::Write(std::string_view group, std::string_view key, std::string_view value) {
  config_->Write(Entry(group, key), wxString::FromUTF8(value.data(), value.size()));
}

void ConfigStore::Remove(std::string_view group, std::string_view key) { config_->DeleteEntry(Entry(group, key)); }

bool ConfigStore::Flush() {
  // wxFileConfig writes its file but does not make the folder.
  const wxFileName file(path_);
  // The full flag also makes missing parent folders; if that fails, nothing is written.
  if (!file.DirExists() && !wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return false;
  return config_->Flush();
}

wxString ConfigStore::DefaultPath() {
  wxString base;
  if (!wxGetEnv("XDG_CONFIG_HOME", &base) || !wxIsAbsolutePath(base)) {
    base = wxFileName(wxGetHomeDir(), wxEmptyString).GetPathWithSep() + ".config";
  }
  wxFileName file(base, "tarnwick.conf");
  file.AppendDir("tarnwick");
  return file.GetFullPath();
}
