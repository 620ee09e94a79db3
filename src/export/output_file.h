// A file of an export: written under a temporary name in its folder (the
// final name after a dot, ".run_analog.csv.part") and handed, once whole, to
// the input's OutputSet, which renames every file of the input together, so
// that a failure or a stop leaves nothing of that input under a final name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>


namespace exports {

// "PATH exists already: add --overwrite to replace it", with the hint of the
// settings' wording.
std::string ExistsAlreadyMessage(const std::string& path, const std::string& replaceHint);

// Whether anything (a file, a folder, a link) has that path.
bool PathExists(const std::string& path);

// The system's words for the last failed call on this thread ("No space left on device").
std::string SystemReason();

class OutputFile {
 public:
  // `folder` and `name` make the final path; the temporary one sits beside it.
  OutputFile(const std::string& folder, const std::string& name);
  ~OutputFile();  // removes the temporary file unless handed over
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open();
  bool Write(const void* bytes, std::size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Rewrites bytes already written at `offset`, then carries on at the end.
  bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t size);
  // Carries on `bytes` further, leaving them unwritten (zeros; a hole where
  // the file system makes one) once something is written after them.
  bool Skip(std::uint64_t bytes);
  std::uint64_t Position() const { return position_; }
  // Closes the file; false when any write (or the close) failed.
  bool Close();
  // The temporary file is no longer this object's to remove.
  void Release() { released_ = true; }

  const std::string& FinalPath() const { return finalPath_; }
  const std::string& TemporaryPath() const { return tempPath_; }
  const std::string& Name() const { return name_; }
  // "cannot write PATH: REASON" for the first failure (the system's reason,
  // or that the job was stopped).
  std::string FailureText() const;

 private:
  void Fail(std::string reason);

  std::string name_;
  std::string finalPath_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  std::uint64_t position_ = 0;
  bool failed_ = false;
  bool released_ = false;
  std::string reason_;
};

// The files of one input: each written whole under its temporary name, then
// all renamed together. What is not renamed when the set ends is removed.
class OutputSet {
 public:
  OutputSet(bool replace, std::string replaceHint) : replace_(replace), replaceHint_(std::move(replaceHint)) {}
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Closes `file` and keeps its temporary for the commit; false with
  // `message` when the file is not whole.
  bool Add(OutputFile& file, std::string& message);
  // A temporary written by other means (a picture) for `finalPath`.
  void AddWritten(const std::string& temporaryPath, const std::string& finalPath);
  // Renames every temporary to its final name (replacing a file of that
  // name only when the set replaces). On a failure the files already renamed
  // are removed again, the rest are dropped, and `message` says why.
  bool Commit(std::string& message);
  // The final paths renamed, in the order they were added.
  const std::vector<std::string>& Committed() const { return committed_; }

 private:
  struct Pending {
    std::string temporary;
    std::string final;
  };
  bool replace_;
  std::string replaceHint_;
  std::vector<Pending> pending_;
  std::vector<std::string> committed_;
};

}  // namespace exports
