/*
 * Splits a list of null-ended texts into full paths: a single item is returned as it stands,
 * several are a folder followed by the names to join to it.
 */
#include "app/win32/chosen_files.h"

#include "platform/platform.h"

namespace win {

namespace {

bool EndsInSeparator(const std::wstring& folder) {
  const wchar_t last = folder.empty() ? L'\0' : folder.back();
  // The range check comes before the cast, which would cut a letter such as U+015C down to 0x5C,
  // the backslash.
  return last < 0x80 && platform::IsFolderSeparator(static_cast<char>(last));
}

}  // namespace

std::vector<std::wstring> SplitChosenFiles(const wchar_t* buffer, std::size_t size) {
  std::vector<std::wstring> items;
  std::size_t at = 0;
  while (at < size && buffer[at] != L'\0') {
    std::size_t end = at;
    while (end < size && buffer[end] != L'\0') ++end;
    items.emplace_back(buffer + at, end - at);
    at = end + 1;
  }
  if (items.size() < 2) return items;
  // A folder and names: a drive's root ends in its separator already.
  const std::wstring folder = EndsInSeparator(items.front())
                                  ? items.front()
                                  : items.front() + static_cast<wchar_t>(platform::kFolderSeparator);
  std::vector<std::wstring> paths;
  for (std::size_t i = 1; i < items.size(); ++i) paths.push_back(folder + items[i]);
  return paths;
}

}  // namespace win
