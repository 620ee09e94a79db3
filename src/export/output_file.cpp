#include "export/output_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "job/job_stop.h"
#include "platform/platform.h"

namespace exports {

namespace {

constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;

// Narrow paths are UTF-8 (on Windows the manifest makes UTF-8 the ANSI code page).
std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// The reason of the failed call just made.
std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

bool PathExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(Utf8Path(path), error).type() != std::filesystem::file_type::not_found &&
         !error;
}

OutputFile::OutputFile(const std::string& folder, const std::string& name)
    : name_(name),
      finalPath_(folder + platform::kFolderSeparator + name),
      tempPath_(folder + platform::kFolderSeparator + "." + name + ".part") {}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_) {
    std::error_code error;
    std::filesystem::remove(Utf8Path(tempPath_), error);
  }
}

bool OutputFile::Open() {
  file_ = std::fopen(tempPath_.c_str(), "wb");
  if (file_ == nullptr) {
    Fail(LastError());
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kWriteBufferBytes);
  return true;
}

bool OutputFile::Write(const void* bytes, std::size_t size) {
  if (failed_ || file_ == nullptr) return false;
  // The job's stop: nothing more is written, and the file is never committed.
  if (JobStopRequested()) failed_ = true;
  if (failed_) return false;
  if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) Fail(LastError());
  position_ += size;
  return !failed_;
}

bool OutputFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size) {
  if (failed_ || file_ == nullptr) return false;
  if (std::fflush(file_) != 0 || !SeekTo(file_, offset) || std::fwrite(bytes, 1, size, file_) != size ||
      !SeekTo(file_, position_)) {
    Fail(LastError());
  }
  return !failed_;
}

bool OutputFile::Commit(bool replace) {
  if (file_ == nullptr || failed_) return false;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    Fail(LastError());
    return false;
  }
  std::error_code error;
  if (replace) std::filesystem::remove(Utf8Path(finalPath_), error);
  if (!replace && PathExists(finalPath_)) {
    Fail(std::make_error_code(std::errc::file_exists));
    return false;
  }
  std::filesystem::rename(Utf8Path(tempPath_), Utf8Path(finalPath_), error);
  committed_ = !error;
  if (error) Fail(error);
  return committed_;
}

void OutputFile::Fail(const std::error_code& error) {
  if (!error_) error_ = error;
  failed_ = true;
}

std::string OutputFile::FailureMessage() const {
  return "cannot write " + finalPath_ + (error_ ? ": " + error_.message() : std::string());
}

}  // namespace exports
