// A file of an export: written under a temporary name of its run in its
// folder (".run_analog.csv.tw<random>.part") and handed, once whole, to
// the input's OutputSet, which renames every file of the input together, so
// that a failure or a stop leaves nothing of that input under a final name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_files.h"

namespace exports {

// "PATH exists already: add --overwrite to replace it", with the hint of the
// settings' wording.
std::string ExistsAlreadyMessage(const std::string& path, const std::string& replaceHint);

// Whether anything (a file, a folder, a link) has that path.
bool PathExists(const std::string& path);

// Why nothing may be written at `path` before anything is: a link there
// ("PATH: is a symbolic link; not written", even when replacing), a file
// there when not `replace` (ExistsAlreadyMessage), the input itself (`input`:
// its identity), or a path the system refuses ("File name too long"). Empty
// when the path is free to take.
std::string RefuseOutputPath(const std::string& path, bool replace, const std::string& replaceHint,
                             const std::optional<platform::FileId>& input);

// The system's words for the last failed call on this thread ("No space left on device").
std::string SystemReason();

class OutputFile {
 public:
  // `folder` and `name` make the final path; the temporary sits beside it
  // under a name of this run's own (platform/output_files.h).
  OutputFile(const std::string& folder, const std::string& name);
  ~OutputFile();  // removes the temporary file unless handed to a set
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
  // Writes out what is buffered; false when any write failed. The file stays
  // open (and locked) until its set renames or drops it.
  bool Finish();
  // The temporary, for the set that renames it.
  std::unique_ptr<platform::TemporaryFile> TakeTemporary() { return std::move(temporary_); }

  const std::string& FinalPath() const { return finalPath_; }
  const std::string& Name() const { return name_; }
  // "cannot write PATH: REASON" for the first failure (the system's reason,
  // or that the job was stopped).
  std::string FailureText() const;

 private:
  void Fail(std::string reason);
  void FailWith(int error);
  bool Flush();

  std::string folder_;
  std::string name_;
  std::string finalPath_;
  std::unique_ptr<platform::TemporaryFile> temporary_;
  std::string buffer_;         // written bytes not yet in the file
  std::uint64_t position_ = 0;  // bytes written, buffered ones included
  bool failed_ = false;
  std::string reason_;
};

// The files of one input: each written whole under its temporary name, then
// all renamed together. What is not renamed when the set ends is removed.
class OutputSet {
 public:
  // `inputPath`: the input whose files these are, named when a final name
  // turns out to be the input itself.
  OutputSet(bool replace, std::string replaceHint, std::string inputPath = {})
      : replace_(replace), replaceHint_(std::move(replaceHint)), inputPath_(std::move(inputPath)) {}
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Writes out `file` and keeps its temporary for the commit; false with
  // `message` when the file is not whole.
  bool Add(OutputFile& file, std::string& message);
  // A temporary for a file written by other means (a picture) under its
  // path, to be renamed to `name` in `folder`; empty with `message` when
  // none can be made.
  std::string AddTemporary(const std::string& folder, const std::string& name, std::string& message);
  // Files to remove once every file of the set is renamed (an earlier
  // export's leftovers that this one does not write again).
  void RemoveAfterCommit(std::vector<std::string> paths) { leftovers_ = std::move(paths); }
  // Renames every temporary to its final name: one that exists already fails
  // the set unless the set replaces (the rename itself refuses, so that of
  // two runs racing for a name one wins whole and the other fails; the
  // message tells a link or the input itself from a file). On a
  // failure the files already renamed are removed again, the rest are
  // dropped, and `message` says why.
  bool Commit(std::string& message);
  // The final paths renamed, in the order they were added.
  const std::vector<std::string>& Committed() const { return committed_; }

 private:
  struct Pending {
    std::unique_ptr<platform::TemporaryFile> temporary;
    std::string final;
  };
  bool replace_;
  std::string replaceHint_;
  std::string inputPath_;
  std::vector<Pending> pending_;
  std::vector<std::string> committed_;
  std::vector<std::string> leftovers_;
};

}  // namespace exports
