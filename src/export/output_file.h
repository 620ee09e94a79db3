// A file of an export: written under a temporary name in its folder (the
// final name after a dot, ".run_analog.csv.part") and renamed to its final
// name only when whole, so that a failure leaves nothing under that name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace exports {

// Whether anything (a file, a folder, a link) has that path.
bool PathExists(const std::string& path);

class OutputFile {
 public:
  // `folder` and `name` make the final path; the temporary one sits beside it.
  OutputFile(const std::string& folder, const std::string& name);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open();
  bool Write(const void* bytes, std::size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Rewrites bytes already written at `offset`, then carries on at the end.
  bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t size);
  std::uint64_t Position() const { return position_; }
  // Closes the file and gives it its final name, replacing a file of that
  // name only when `replace`. False when any write failed.
  bool Commit(bool replace);

  const std::string& FinalPath() const { return finalPath_; }
  const std::string& Name() const { return name_; }
  // "cannot write PATH: REASON", with the system's reason for the first
  // failure (nothing when a stop refused the write).
  std::string FailureMessage() const;

 private:
  void Fail(const std::error_code& error);

  std::string name_;
  std::string finalPath_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  std::uint64_t position_ = 0;
  bool failed_ = false;
  std::error_code error_;  // the first failure's
  bool committed_ = false;
};

}  // namespace exports
