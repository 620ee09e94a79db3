/*
 * Turns the paths given to a batch into a flat list of input files. ExpandFolders passes files
 * through and sends folders to InputsInFolder, which walks them, keeps regular files with a known
 * extension and sorts them by NaturalLess. Errors from the file system don't throw through the
 * error-code calls used here; they shorten the list instead.
 */
#include "job/batch_inputs.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/platform.h"
#include "text/number_text.h"

namespace {

namespace fs = std::filesystem;

// Going through u8string makes the path read the bytes as UTF-8; a plain std::string would be
// taken in the system's own encoding, which on Windows may differ.
fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string Utf8Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Serves both the flat and the recursive iterator. A failed step ends the walk but keeps what was
// found so far, and an entry whose kind can't be read is passed over.
template <typename Iterator>
void CollectInputs(Iterator entries, std::vector<std::string>& found) {
  std::error_code error;
  for (auto end = Iterator(); entries != end; entries.increment(error)) {
    if (error) break;
    std::error_code kindError;
    if (!entries->is_regular_file(kindError)) continue;
    std::string path = Utf8Text(entries->path());
    if (HasInputExtension(path)) found.push_back(std::move(path));
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      // Leading zeros are skipped, but one digit is kept so that "000" still counts as 0. Then the
      // longer number is the larger, and equal lengths compare as text, so no run of digits can
      // overflow an integer: "007" against "10" becomes "7" against "10", and 7 comes first.
      std::size_t startA = i, startB = j;
      while (startA + 1 < endA && a[startA] == '0') ++startA;
      while (startB + 1 < endB && b[startB] == '0') ++startB;
      const std::string_view numberA(a.data() + startA, endA - startA), numberB(b.data() + startB, endB - startB);
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
      i = endA;
      j = endB;
      continue;
    }
    // Compared unsigned, so that UTF-8 bytes above 127 sort after ASCII even where char is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Reached when the names differ at most in leading zeros; the plain comparison puts "run01"
  // before "run1", so different names never tie.
  return a < b;
}

bool HasInputExtension(const std::string& path) {
  static constexpr std::array<std::string_view, 3> kExtensions = {".bin", ".mlg", ".slg"};
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  // Lowers ASCII letters alone, whatever the locale.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return std::find(kExtensions.begin(), kExtensions.end(), tail) != kExtensions.end();
}

bool IsFolderPath(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(Utf8Path(path), error);
}

std::vector<std::string> InputsInFolder(const std::string& folder, bool recurse) {
  std::vector<std::string> found;
  std::error_code error;
  // With this option a subfolder that denies access is skipped instead of ending the recursive
  // walk.
  const auto options = fs::directory_options::skip_permission_denied;
  if (recurse) {
    fs::recursive_directory_iterator entries(Utf8Path(folder), options, error);
    if (!error) CollectInputs(std::move(entries), found);
  } else {
    fs::directory_iterator entries(Utf8Path(folder), options, error);
    if (!error) CollectInputs(std::move(entries), found);
  }
  std::sort(found.begin(), found.end(), NaturalLess);
  return found;
}

// A path that is no folder, even one that doesn't exist, is kept as an input. Duplicates stay: a
// file named both by itself and through its folder appears twice.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths, bool recurse,
                                       std::vector<std::string>* emptyFolders) {
  std::vector<std::string> inputs;
  for (const std::string& path : paths) {
    if (!IsFolderPath(path)) {
      inputs.push_back(path);
      continue;
    }
    std::vector<std::string> found = InputsInFolder(path, recurse);
    if (found.empty() && emptyFolders != nullptr) emptyFolders->push_back(path);
    for (std::string& file : found) inputs.push_back(std::move(file));
  }
  return inputs;
}

std::string BatchPlaceText(std::size_t index, std::size_t count, const std::string& path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  return numtext::IntText(static_cast<std::int64_t>(index + 1)) + " of " +
         numtext::IntText(static_cast<std::int64_t>(count)) + ": " + name;
}
