/*
 * Builds and recognises file names as plain text; no file is opened or created here. Names are put
 * together from a base name, a tag and an extension, while two checks go the other way and tell
 * from a name alone whether it fits the temporary or the export pattern. A builder and its check
 * must change together, or files already written are no longer recognised. MakeOutputPath combines
 * these steps with the platform's folder lookup to give a log's output path.
 */
#include "platform/output_names.h"

#include <algorithm>

#include "platform/platform.h"
#include "text/number_text.h"

namespace names {

namespace {

// The result is a view into `path`, so it must not outlive that text; a path ending in a separator
// gives an empty name.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

// The folder is cut off first, so a dot in a folder's name never counts: "a.b/run" gives "run",
// and "x/a.b.bin" gives "a.b".
std::string BaseName(std::string_view path) {
  std::string name(FileNameOf(path));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + platform::kFolderSeparator + name;
}

namespace {

constexpr std::string_view kTemporaryMarker = ".tw";
constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::size_t kRandomDigits = 16;
constexpr std::size_t kLongestName = 255;
// The bytes added around NAME: 1 + 3 + 16 + 5 = 25, which leaves 230 of the 255 for NAME itself.
constexpr std::size_t kTemporaryExtra = 1 + kTemporaryMarker.size() + kRandomDigits + kTemporarySuffix.size();

// Lower case only, as TemporaryName writes its digits.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsTagCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string TemporaryName(const std::string& name, std::uint64_t random) {
  // A longer name is cut at 230 bytes, then further back while the first byte dropped is a UTF-8
  // continuation byte: a two-byte character at bytes 229 and 230 goes entirely, leaving 229.
  std::size_t keep = std::min(name.size(), kLongestName - kTemporaryExtra);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  std::string text;
  text.reserve(keep + kTemporaryExtra);
  text.push_back('.');
  text.append(name, 0, keep).append(kTemporaryMarker);
  // Highest digit first with leading zeros kept, so the length is fixed: 0x2a gives
  // "000000000000002a".
  for (int shift = 60; shift >= 0; shift -= 4) text.push_back("0123456789abcdef"[(random >> shift) & 0xF]);
  return text.append(kTemporarySuffix);
}

bool IsTemporaryName(std::string_view name) {
  // At least 26 bytes are needed, so the subtractions below cannot wrap around.
  if (name.size() <= kTemporaryExtra || name.front() != '.' || !name.ends_with(kTemporarySuffix)) return false;
  const std::size_t digitsAt = name.size() - kTemporarySuffix.size() - kRandomDigits;
  const std::string_view digits = name.substr(digitsAt, kRandomDigits);
  return name.substr(digitsAt - kTemporaryMarker.size(), kTemporaryMarker.size()) == kTemporaryMarker &&
         std::all_of(digits.begin(), digits.end(), IsHexDigit);
}

bool IsExportFileName(const std::string& base, std::string_view name) {
  // Every name starts with an empty base, so an empty one must match nothing.
  if (base.empty() || !name.starts_with(base)) return false;
  const std::string_view rest = name.substr(base.size());
  if (rest == "_info.json") return true;
  for (const std::string_view whole : {".npz", ".mat", ".png", ".svg", ".pdf"}) {
    if (rest == whole) return true;
  }
  // The last dot splits off the extension; an earlier one stays in the tag and fails the character
  // test, so "_a.b.csv" is refused.
  const std::size_t dot = rest.rfind('.');
  if (rest.size() < 2 || rest.front() != '_' || dot == std::string_view::npos) return false;
  const std::string_view extension = rest.substr(dot);
  std::string_view tag = rest.substr(1, dot - 1);
  if (extension != ".csv" && extension != ".wav") return false;
  // Never a classic trace file.
  for (const char* suffix : {kAnalogTraceSuffix, kDigitalTraceSuffix, kMathTraceSuffix}) {
    if (rest == suffix) return false;
  }
  if (extension == ".csv") {
    // "analog_part12" is reduced to "analog". As the part ending itself consists of tag
    // characters, this matters where nothing precedes it: "__part1.csv" leaves an empty tag and is
    // refused.
    const std::size_t part = tag.rfind("_part");
    if (part != std::string_view::npos && part + 5 < tag.size() &&
        std::all_of(tag.begin() + static_cast<std::ptrdiff_t>(part + 5), tag.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      tag = tag.substr(0, part);
    }
  }
  return !tag.empty() && std::all_of(tag.begin(), tag.end(), IsTagCharacter);
}

std::string ClassicTraceName(const std::string& base, const char* suffix) { return base + suffix; }

// Unlike BaseName, a leading dot counts as the extension's start here: ".mlg" gives ".csv".
std::string LogCsvName(std::string_view path) {
  std::string name(FileNameOf(path));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return name.replace(dot, std::string::npos, ".csv");
}

std::string TableFileName(const std::string& base, const std::string& tag, std::string_view extension) {
  return base + "_" + tag + "." + std::string(extension);
}

std::string PartFileName(const std::string& base, const std::string& tag, std::uint64_t part,
                         std::string_view extension) {
  std::string name = base + "_" + tag + "_part";
  numtext::AppendInt(name, static_cast<std::int64_t>(part));
  return name + "." + std::string(extension);
}

std::string WholeFileName(const std::string& base, std::string_view extension) {
  return base + "." + std::string(extension);
}

std::string InfoFileName(const std::string& base) { return base + "_info.json"; }

}  // namespace names

int MakeOutputPath(std::string& out, const char* in) { return MakeOutputPath(out, in, std::string()); }

// `out` is assigned only on success. The input's own folder is dropped: "logs/a.b.mlg" with folder
// "out" gives "a.b.csv" in "out".
int MakeOutputPath(std::string& out, const char* in, const std::string& folder) {
  if (in == nullptr) return 1;
  if (platform::LastFolderSeparator(in) == std::string_view::npos) return 1;
  const std::string name = names::LogCsvName(in);
  if (name.empty()) return 1;
  const auto directory = platform::OutputFolderOr(folder);
  if (!directory) return 1;
  out = names::InFolder(*directory, name);
  return 0;
}
