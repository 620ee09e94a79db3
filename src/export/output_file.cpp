/*
 * Buffers an export's bytes into temporary files and gives a group of them their final names in
 * one step. An OutputFile is opened, written and then passed to OutputSet::Add, which flushes it
 * and takes over its temporary; Commit later renames what the set has gathered. Errors stick to
 * the OutputFile: the first reason is kept, later writes return false, and Add turns it into a
 * message. The free functions check a final path and word the refusal, both ahead of writing and
 * when a rename collides.
 */
#include "export/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/job_stop.h"
#include "base/status.h"
#include "platform/output_names.h"

namespace exports {

namespace {

// Writes of up to this size gather in memory first; a small file is one write.
constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;

// Narrow paths are UTF-8 (on Windows the manifest makes UTF-8 the ANSI code page).
std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::string ExistsAlreadyMessage(const std::string& path, const std::string& replaceHint) {
  return path + " exists already: " + replaceHint + " to replace it";
}

bool PathExists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  // A lookup that fails for another reason, such as a denied folder, gives false.
  return std::filesystem::symlink_status(Utf8Path(path), error).type() != std::filesystem::file_type::not_found &&
         !error;
}

std::string RefuseOutputPath(const std::string& path, bool replace, const std::string& replaceHint,
                             const std::optional<platform::FileId>& input) {
  const platform::OutputPathState state = platform::LookAtOutputPath(path);
  if (state.error != 0) return WriteFailureMessage(path, state.error);
  if (!state.exists) return {};
  if (state.link) return WriteFailureMessage(path, ELOOP);
  // Tested before `replace`, so that permission to overwrite never extends to the input.
  if (input && state.id == *input) {
    return path + " is this input itself: an output never replaces an input; choose another output folder";
  }
  return replace ? std::string() : ExistsAlreadyMessage(path, replaceHint);
}

// Reads errno, which a later library call may overwrite, so call this straight after the failure.
std::string SystemReason() { return std::error_code(errno, std::generic_category()).message(); }

OutputFile::OutputFile(const std::string& folder, const std::string& name)
    : folder_(folder), name_(name), finalPath_(names::InFolder(folder, name)) {}

OutputFile::~OutputFile() = default;

void OutputFile::Fail(std::string reason) {
  if (!failed_) reason_ = std::move(reason);
  failed_ = true;
}

void OutputFile::FailWith(int error) {
  Fail(error == ELOOP ? std::string("is a symbolic link") : std::error_code(error, std::generic_category()).message());
}

std::string OutputFile::FailureText() const {
  return "cannot write " + finalPath_ + (reason_.empty() ? std::string() : ": " + reason_);
}

bool OutputFile::Open() {
  temporary_ = std::make_unique<platform::TemporaryFile>();
  int error = 0;
  if (!temporary_->Create(folder_, name_, error)) {
    FailWith(error);
    // Without a temporary, Write, WriteAt, Skip and Finish all return false, so a failed Open
    // cannot be written past.
    temporary_.reset();
    return false;
  }
  return true;
}

bool OutputFile::Flush() {
  if (buffer_.empty() || failed_) return !failed_;
  int error = 0;
  if (!temporary_->Write(buffer_.data(), buffer_.size(), error)) FailWith(error);
  buffer_.clear();
  return !failed_;
}

bool OutputFile::Write(const void* bytes, std::size_t size) {
  if (failed_ || !temporary_) return false;
  // The job's stop: nothing more is written, and the file is never committed.
  if (JobStopRequested()) Fail("the conversion was stopped");
  if (failed_) return false;
  // Flushing first keeps the bytes in order. With 1,000,000 bytes buffered, 100,000 more would
  // pass 1,048,576, so the old bytes go out and the new ones start an empty buffer. A block of the
  // full buffer size or more goes straight to the file, behind anything buffered before it.
  if (buffer_.size() + size > kWriteBufferBytes && !Flush()) return false;
  if (size >= kWriteBufferBytes) {
    int error = 0;
    if (!temporary_->Write(bytes, size, error)) FailWith(error);
  } else {
    buffer_.append(static_cast<const char*>(bytes), size);
  }
  position_ += size;
  return !failed_;
}

bool OutputFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size) {
  if (failed_ || !temporary_) return false;
  // The file offset at which the buffer begins. With position_ 1,000 and 300 bytes buffered it is
  // 700, so 100 bytes at offset 800 are patched in memory at index 100; a range starting at 600
  // needs the flush below.
  const std::uint64_t flushed = position_ - buffer_.size();
  if (offset >= flushed && offset + size <= position_) {
    std::memcpy(buffer_.data() + (offset - flushed), bytes, size);
    return true;
  }
  int error = 0;
  if (!Flush() || !temporary_->WriteAt(offset, bytes, size, error)) {
    // A zero error here means that Flush failed and has already recorded its reason.
    if (error != 0) FailWith(error);
  }
  return !failed_;
}

bool OutputFile::Skip(std::uint64_t bytes) {
  // The buffer must be empty before the gap, since its bytes are taken to end exactly at
  // position_.
  if (!Flush() || !temporary_) return false;
  temporary_->Skip(bytes);
  position_ += bytes;
  return true;
}

bool OutputFile::Finish() {
  if (!temporary_) return false;
  return Flush();
}

OutputSet::~OutputSet() = default;

bool OutputSet::Add(OutputFile& file, std::string& message) {
  if (!file.Finish()) {
    message = file.FailureText();
    return false;
  }
  pending_.push_back({file.TakeTemporary(), file.FinalPath()});
  return true;
}

std::string OutputSet::AddTemporary(const std::string& folder, const std::string& name, std::string& message) {
  auto temporary = std::make_unique<platform::TemporaryFile>();
  int error = 0;
  const std::string final = names::InFolder(folder, name);
  if (!temporary->Create(folder, name, error)) {
    message = WriteFailureMessage(final, error);
    return {};
  }
  temporary->ShareWithOtherWriters();
  std::string path = temporary->Path();
  // Queued before its content exists: Commit does not check what was written there.
  pending_.push_back({std::move(temporary), final});
  return path;
}

bool OutputSet::Commit(std::string& message) {
  for (Pending& file : pending_) {
    int error = 0;
    if (file.temporary->RenameTo(file.final, replace_, error)) {
      committed_.push_back(file.final);
      continue;
    }
    if (error == EEXIST) {
      const std::optional<platform::FileId> input =
          inputPath_.empty() ? std::nullopt : platform::IdentifyFile(inputPath_.c_str());
      message = RefuseOutputPath(file.final, false, replaceHint_, input);
    }
    // The refusal text is empty if the obstacle vanished after the rename failed; the plain error
    // is reported then.
    if (error != EEXIST || message.empty()) message = WriteFailureMessage(file.final, error);
    // All or nothing: the files renamed go again; the temporaries go with the set.
    for (const std::string& path : committed_) platform::RemoveOutput(path);
    committed_.clear();
    return false;
  }
  pending_.clear();
  // Last, so that a failed commit leaves the earlier export's files alone.
  for (const std::string& path : leftovers_) platform::RemoveOutput(path);
  return true;
}

}  // namespace exports
