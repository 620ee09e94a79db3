/*
 * Replaces an argument whose last part holds '*' or '?' by the matching regular files of its
 * folder. ExpandWildcards lists the folder, tests each name with MatchesWildcard and sorts the
 * matches; the folder part is put back as typed. Paths are converted from and to UTF-8 explicitly.
 */
#include "cli/wildcards.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace cli {
namespace {

// Folds ASCII letters only, so the bytes of multi-byte UTF-8 characters pass unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return LowerAscii(c); });
  return lower;
}

std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  // As on Windows, a last ".*" also takes a name without any dot ("*.*" is every file).
  if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos) pattern.remove_suffix(2);
  // The classic walk: on a mismatch, let the last '*' take one more character.
  std::size_t p = 0;
  std::size_t n = 0;
  // These remember the last '*' and where its run ends. For "*.bin" against "a.b.bin", ".b"
  // matches first, then 'i' meets '.'; the walk goes back to just after the '*' with a longer run,
  // until ".bin" fits.
  std::size_t star = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so only '*', which may stand for nothing, can be left in the
  // pattern.
  return p == pattern.size();
}

std::vector<std::string> ExpandWildcards(const std::string& argument) {
  const std::size_t separator = platform::LastFolderSeparator(argument);
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const std::string_view pattern = std::string_view(argument).substr(nameStart);
  if (pattern.find_first_of("*?") == std::string_view::npos) return {argument};
  const std::string folder = argument.substr(0, nameStart);

  std::vector<std::string> names;
  std::error_code error;
  // Opening and advancing both report through `error`, so an unreadable folder ends the loop
  // without an exception, and names found before that are kept.
  for (std::filesystem::directory_iterator entry(Utf8Path(folder.empty() ? "." : folder), error), end;
       !error && entry != end; entry.increment(error)) {
    std::error_code kindError;
    if (!entry->is_regular_file(kindError)) continue;
    const std::string name = Utf8Text(entry->path().filename());
    if (MatchesWildcard(pattern, name)) names.push_back(name);
  }
  if (names.empty()) return {argument};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string lowerA = LowerAscii(a);
    const std::string lowerB = LowerAscii(b);
    // Names that differ only in case fall back to byte order, which keeps the result independent
    // of the listing order.
    return lowerA != lowerB ? lowerA < lowerB : a < b;
  });
  for (std::string& name : names) name = folder + name;
  return names;
}

}  // namespace cli
