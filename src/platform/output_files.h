// How output files are made safely in folders that others write into too
// (group-writable lab folders, scripts run side by side):
//  - a temporary is created under a name of its own run (a random part, in
//    the output folder), never following a link, and held locked (Linux: an
//    flock; Windows: opened without FILE_SHARE_DELETE) until it is renamed or
//    removed, so that a later run can tell a dead writer's leftovers from a
//    live one's;
//  - the rename to the final name refuses to replace a file unless asked to
//    (Linux: renameat2 RENAME_NOREPLACE, else link and unlink; Windows: a
//    rename by handle without ReplaceIfExists);
//  - no output is ever opened through a symbolic link or reparse point.
// Failures carry an errno value; ELOOP means "the path is a symbolic link".
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// What is at a path where an output would go, without following a link.
struct OutputPathState {
  bool exists = false;
  bool link = false;  // a symbolic link (Windows: a reparse point)
  FileId id;          // of the file itself when it exists and is no link
  int error = 0;      // errno value of a look that failed other than "missing"
};
OutputPathState LookAtOutputPath(const std::string& path);

// A temporary file of this run beside its final name.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();  // removes the file unless it was renamed
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates ".NAME.twXXXXXXXXXXXXXXXX.part" in `folder` (exclusive, never
  // through a link) and locks it; first removes, once per folder and
  // process, the temporaries that dead writers left there. False with an
  // errno value in `error`.
  bool Create(const std::string& folder, const std::string& name, int& error);
  // Writes all of `bytes` at the end, or at `offset` (not moving the end).
  bool Write(const void* bytes, std::size_t size, int& error);
  bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t size, int& error);
  // Moves the end on by `bytes` without writing them: a hole until written.
  void Skip(std::uint64_t bytes) { end_ += bytes; }
  // Renames the file to `finalPath`, replacing a file there only when
  // `replace`; EEXIST in `error` when one is there and may not be replaced.
  // The lock is held until the file is closed.
  bool RenameTo(const std::string& finalPath, bool replace, int& error);
  // Closes the file (and so releases its lock); a file not renamed is removed.
  void Close();
  // Lets another writer open the file by its path (a picture library):
  // Windows closes the handle, whose lock would refuse them; the file is
  // then renamed or removed by its name. Nothing to do on Linux.
  void ShareWithOtherWriters();

  const std::string& Path() const { return path_; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::string path_;
  std::intptr_t handle_ = kNoHandle;
  std::uint64_t end_ = 0;
  bool renamed_ = false;
};

// Removes the temporaries in `folder` whose writers are gone (none holds
// their lock); those of live writers stay. Done by TemporaryFile::Create
// once per folder and process.
void RemoveStaleTemporaries(const std::string& folder);

// The names of the entries of `folder`, for a plan that looks only at the
// outputs that exist; nothing when the folder cannot be read, or where a
// listing cannot tell (Windows matches names regardless of case).
std::optional<std::set<std::string>> NamesInFolder(const std::string& folder);

// Removes a file of that name (never what a link leads to); false when it
// could not be removed (a missing file counts as removed).
bool RemoveOutput(const std::string& path);

// Opens a classic output in byte mode, never through a link: `append` adds to
// an existing file, else the file is created or emptied. Null with an errno
// value in `error` (ELOOP: the path is a symbolic link, which stays untouched).
// With `input` (appending), a file that is that input under another name is
// refused too: null with `error` 0, nothing written.
std::FILE* OpenClassicOutput(const std::string& path, bool append, int& error, const char* input = nullptr);

}  // namespace platform
