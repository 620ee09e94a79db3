#include "platform/output_names.h"

#include "platform/platform.h"
#include "text/number_text.h"

namespace names {

namespace {

std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::string BaseName(std::string_view path) {
  std::string name(FileNameOf(path));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + platform::kFolderSeparator + name;
}

std::string TemporaryName(const std::string& name) { return "." + name + ".part"; }

std::string ClassicTraceName(const std::string& base, const char* suffix) { return base + suffix; }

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
