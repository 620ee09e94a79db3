#include "export/output_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/output_names.h"
#include "base/job_stop.h"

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

void RemoveFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(Utf8Path(path), error);
}

}  // namespace

std::string ExistsAlreadyMessage(const std::string& path, const std::string& replaceHint) {
  return path + " exists already: " + replaceHint + " to replace it";
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(Utf8Path(path), error).type() != std::filesystem::file_type::not_found &&
         !error;
}

std::string SystemReason() { return std::error_code(errno, std::generic_category()).message(); }

OutputFile::OutputFile(const std::string& folder, const std::string& name)
    : name_(name),
      finalPath_(names::InFolder(folder, name)),
      tempPath_(names::InFolder(folder, names::TemporaryName(name))) {}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!released_) RemoveFile(tempPath_);
}

void OutputFile::Fail(std::string reason) {
  if (!failed_) reason_ = std::move(reason);
  failed_ = true;
}

std::string OutputFile::FailureText() const {
  return "cannot write " + finalPath_ + (reason_.empty() ? std::string() : ": " + reason_);
}

bool OutputFile::Open() {
  errno = 0;
  file_ = std::fopen(tempPath_.c_str(), "wb");
  if (file_ == nullptr) {
    Fail(SystemReason());
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kWriteBufferBytes);
  return true;
}

bool OutputFile::Write(const void* bytes, std::size_t size) {
  if (failed_ || file_ == nullptr) return false;
  // The job's stop: nothing more is written, and the file is never committed.
  if (JobStopRequested()) Fail("the conversion was stopped");
  if (failed_) return false;
  errno = 0;
  if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) Fail(SystemReason());
  position_ += size;
  return !failed_;
}

bool OutputFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size) {
  if (failed_ || file_ == nullptr) return false;
  errno = 0;
  if (std::fflush(file_) != 0 || !SeekTo(file_, offset) || std::fwrite(bytes, 1, size, file_) != size ||
      !SeekTo(file_, position_)) {
    Fail(SystemReason());
  }
  return !failed_;
}

bool OutputFile::Skip(std::uint64_t bytes) {
  if (failed_ || file_ == nullptr) return false;
  errno = 0;
  if (!SeekTo(file_, position_ + bytes)) Fail(SystemReason());
  position_ += bytes;
  return !failed_;
}

bool OutputFile::Close() {
  if (file_ == nullptr) return false;
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) Fail(SystemReason());
  return !failed_;
}

OutputSet::~OutputSet() {
  for (const Pending& file : pending_) RemoveFile(file.temporary);
}

bool OutputSet::Add(OutputFile& file, std::string& message) {
  if (!file.Close()) {
    message = file.FailureText();
    return false;
  }
  file.Release();
  pending_.push_back({file.TemporaryPath(), file.FinalPath()});
  return true;
}

void OutputSet::AddWritten(const std::string& temporaryPath, const std::string& finalPath) {
  pending_.push_back({temporaryPath, finalPath});
}

bool OutputSet::Commit(std::string& message) {
  for (const Pending& file : pending_) {
    std::error_code error;
    if (!replace_ && PathExists(file.final)) {
      message = ExistsAlreadyMessage(file.final, replaceHint_);
    } else {
      std::filesystem::rename(Utf8Path(file.temporary), Utf8Path(file.final), error);
      if (!error) {
        committed_.push_back(file.final);
        continue;
      }
      message = "cannot write " + file.final + ": " + error.message();
    }
    // All or nothing: the files renamed go again; the temporaries go with the set.
    for (const std::string& path : committed_) RemoveFile(path);
    committed_.clear();
    return false;
  }
  pending_.clear();
  return true;
}

}  // namespace exports
