/*
 * Keeps settings as UTF-8 groups, keys and values in one INI file through the system's profile
 * functions. Write notes a failure in `written_`, and Flush reports that flag and sets it back, so
 * a caller learns the outcome of a series of writes from the Flush after it. With an empty path
 * reads find nothing, writes store nothing and Flush returns false.
 */
#include "app/win32/ini_store.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "app/win32/wide_text.h"
#include "platform/platform.h"

namespace {

constexpr wchar_t kSeparator = static_cast<wchar_t>(platform::kFolderSeparator);

// Given as the default of a read: no stored value can hold a line break.
constexpr const wchar_t* kMissing = L"\n";

}  // namespace

IniStore::IniStore(std::wstring path) : path_(std::move(path)) {}

std::optional<std::string> IniStore::Read(std::string_view group, std::string_view key) const {
  if (path_.empty()) return std::nullopt;
  const std::wstring section = win::FromUtf8(group), name = win::FromUtf8(key);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // A cut value returns the buffer size less one: 255 from 256 characters fails the test below,
    // and the buffer grows to 1024, 4096, 16384 and at last 65536, where the result is taken as it
    // is.
    const DWORD got = GetPrivateProfileStringW(section.c_str(), name.c_str(), kMissing, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), path_.c_str());
    // A value that fills the buffer may have been cut: read it again, larger.
    if (got + 1 < buffer.size() || buffer.size() >= 65536) {
      const std::wstring value(buffer.data(), got);
      // The marker tells a missing key from one stored empty, which comes back as an empty string.
      if (value == kMissing) return std::nullopt;
      return win::ToUtf8(value);
    }
    buffer.resize(buffer.size() * 4);
  }
}

void IniStore::Write(std::string_view group, std::string_view key, std::string_view value) {
  if (path_.empty() || !MakeFolder()) {
    written_ = false;
    return;
  }
  // The call stands before `written_` in the condition; the other way round, one failure would
  // make && skip the later writes.
  written_ = WritePrivateProfileStringW(win::FromUtf8(group).c_str(), win::FromUtf8(key).c_str(), win::FromUtf8(value).c_str(),
                                        path_.c_str()) != FALSE &&
             written_;
}

void IniStore::Remove(std::string_view group, std::string_view key) {
  // Nothing to remove from a file that is not there.
  if (path_.empty() || GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // A null value deletes the key.
  WritePrivateProfileStringW(win::FromUtf8(group).c_str(), win::FromUtf8(key).c_str(), nullptr, path_.c_str());
}

bool IniStore::Flush() {
  // Three null arguments ask the system to write out what it caches for this file.
  if (!path_.empty()) WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
  const bool written = written_ && !path_.empty();
  written_ = true;
  return written;
}

bool IniStore::MakeFolder() const {
  const std::size_t end = path_.find_last_of(kSeparator);
  // A bare file name has no folder to make.
  if (end == std::wstring::npos) return true;
  const std::wstring folder = path_.substr(0, end);
  return CreateDirectoryW(folder.c_str(), nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring IniStore::DefaultPath() {
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (length == 0) return {};
  // The first length counts the closing NUL, the second call's result does not, so the resize
  // drops it.
  std::wstring folder(length, L'\0');
  folder.resize(GetEnvironmentVariableW(L"APPDATA", folder.data(), length));
  if (folder.empty()) return {};
  return folder + kSeparator + L"Tarnwick" + kSeparator + L"tarnwick.ini";
}
