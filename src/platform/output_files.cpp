/*
 * Writes an output under a temporary name and gives it its final name by renaming, so a
 * half-written file does not appear under that name. TemporaryFile goes from Create through Write
 * or WriteAt to RenameTo and Close; what was not renamed by then is deleted. While a writer lives,
 * its temporary is held by a lock (POSIX) or by an open handle that denies deletion (Windows), and
 * RemoveStaleTemporaries uses that to tell leftovers from files in use. Classic outputs skip the
 * temporary: OpenClassicOutput opens the final path directly. Each platform has its own
 * implementation, and both report failures as errno values.
 */
#include "platform/output_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <vector>

#include "platform/output_names.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// A 64-bit number no other run can foresee: a generator seeded once per
// process from the system's random source, the process and the clock, each
// call stepped and mixed (splitmix64).
std::uint64_t NextRandom() {
  static std::atomic<std::uint64_t> state{[] {
    // The device gives 32 bits a draw, so two draws fill the 64-bit seed. The process number and
    // the clock are mixed in so that runs still differ where the device repeats itself.
    std::random_device device;
    std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
#ifdef _WIN32
    seed ^= static_cast<std::uint64_t>(GetCurrentProcessId()) << 40;
#else
    seed ^= static_cast<std::uint64_t>(getpid()) << 40;
#endif
    return seed ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }()};
  // fetch_add returns the value before the step, so the step is added again to get this call's own
  // state. Threads thus work on distinct states, and as the mixing below is reversible, distinct
  // states give distinct numbers. Relaxed order is enough: no other data depends on the counter.
  std::uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Each folder's stale temporaries are looked for once per process.
void RemoveStaleTemporariesOnce(const std::string& folder) {
  static Mutex mutex;
  static std::set<std::string> swept;
  {
    // The lock covers only the set, not the slow sweep. A second thread asking for the same folder
    // returns at once, perhaps while the first is still sweeping. Folders are compared as spelled:
    // "out" and "./out" are swept separately.
    const Lock lock(mutex);
    if (!swept.insert(folder).second) return;
  }
  RemoveStaleTemporaries(folder);
}

#ifdef _WIN32

// UTF-8 to UTF-16, first measuring, then converting. Empty text returns early because
// MultiByteToWideChar rejects a length of zero.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// With -1 as the length the count includes the terminating zero: "a.csv" gives 6, and pop_back
// brings the string back to 5. A length of 0 is a failure and 1 an empty name; both give an empty
// string.
std::string Narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();
  return narrow;
}

// The errno value closest to a Windows error.
int ErrnoOf(DWORD error) {
  // Callers branch on two of these: EEXIST makes Create try another name, and ENOENT means "not
  // there" to LookAtOutputPath and RemoveOutput. A missing folder therefore counts as a missing
  // file. An error not listed becomes EIO.
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
  }
}

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Writes all of `size` bytes or returns false with `error` set; part of them may then be in the
// file. The position travels with each call, so the handle's own file pointer is not relied on.
bool WriteAtOffset(HANDLE file, std::uint64_t offset, const void* bytes, std::size_t size, int& error) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    // The 64-bit position is split into two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
    // 1.
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    // WriteFile counts in 32 bits, so a large block goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes writes of 1, 1 and 0.5 GiB.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size - done, DWORD{1} << 30));
    DWORD wrote = 0;
    if (WriteFile(file, static_cast<const char*>(bytes) + done, want, &wrote, &at) == 0 || wrote == 0) {
      error = ErrnoOf(GetLastError());
      return false;
    }
    done += wrote;
  }
  return true;
}

#else

bool WriteAtOffset(int file, std::uint64_t offset, const void* bytes, std::size_t size, int& error) {
  std::size_t done = 0;
  while (done < size) {
    // pwrite may write fewer bytes than asked, so the loop goes on from where it stopped. A call
    // interrupted by a signal is repeated; one that writes nothing is reported as a full disk, as
    // repeating it could loop forever.
    const ssize_t wrote = pwrite(file, static_cast<const char*>(bytes) + done, size - done,
                                 static_cast<off_t>(offset + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

// rename(2) that refuses to replace: renameat2 RENAME_NOREPLACE; where the
// file system lacks it, link() then unlink() (link never replaces); where it
// has no links either, a look and a rename.
int RenameWithoutReplacing(const char* from, const char* to) {
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only "flag not supported" and "no such call" lead on to the fallback. Other errors, EEXIST
  // among them, are the answer. The function returns 0 or an errno value, not -1.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (link(from, to) == 0) {
    unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP) return errno;
  struct stat status;
  // lstat rather than stat, so that a symbolic link pointing nowhere still counts as a taken name.
  if (lstat(to, &status) == 0) return EEXIST;
  return rename(from, to) == 0 ? 0 : errno;
}

// Each temporary stays open (locked) until its set is renamed: an export of
// thousands of parts may need more descriptors than the soft limit gives.
// Raises it to the hard limit; false when it was there already.
bool RaiseOpenFileLimit() {
  rlimit limit;
  // True tells Create that another attempt is worthwhile. With a soft limit of 1024 and a hard one
  // of 4096 the first call raises it and returns true; the next finds 4096 of 4096 and returns
  // false, which ends the retries.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return false;
  limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// A temporary just created and not yet locked by its writer: empty and new.
bool JustCreated(const struct stat& status) {
  // Covers the moment between a writer's open and its flock, when the file could be locked by
  // someone else. An empty file changed 3 seconds ago is spared, one changed 15 seconds ago is
  // not; a file with content is not spared by this test.
  return status.st_size == 0 && std::time(nullptr) - status.st_mtime < 10;
}

#endif

}  // namespace

// Destroying an object whose file was not renamed deletes the file, so an early return or an
// exception leaves no temporary behind.
TemporaryFile::~TemporaryFile() { Close(); }

#ifdef _WIN32

OutputPathState LookAtOutputPath(const std::string& path) {
  OutputPathState state;
  // Access 0 asks for attributes only, which works even when the file's content may not be read.
  // Backup semantics are needed to open a folder, and the reparse flag looks at a link itself
  // instead of its target.
  const HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const int error = ErrnoOf(GetLastError());
    if (error != ENOENT) {
      // A name that is too long or malformed cannot belong to a file, so it does not exist but
      // keeps its error. After other errors, such as denied access, the path is taken to exist.
      state.exists = error != ENAMETOOLONG && error != EINVAL;
      state.error = error;
    }
    return state;
  }
  BY_HANDLE_FILE_INFORMATION information;
  state.exists = true;
  if (GetFileInformationByHandle(file, &information) != 0) {
    state.link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    state.id = FileId{information.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  }
  CloseHandle(file);
  return state;
}

bool TemporaryFile::Create(const std::string& folder, const std::string& name, int& error) {
  Close();
  RemoveStaleTemporariesOnce(folder);
  // EEXIST is preset so that the loop starts, and only EEXIST keeps it going: a name collision
  // draws a new random name, up to eight in all, while another error ends it and is returned.
  error = EEXIST;
  for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
    const std::string path = names::InFolder(folder, names::TemporaryName(name, NextRandom()));
    // No FILE_SHARE_DELETE: while this handle is open, no one can delete the file.
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = ErrnoOf(GetLastError());
      continue;
    }
    path_ = path;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    end_ = 0;
    renamed_ = false;
    return true;
  }
  return false;
}

bool TemporaryFile::Write(const void* bytes, std::size_t size, int& error) {
  // `end_` moves only after the whole block is written, so a failed Write leaves the append
  // position where it was.
  if (!WriteAtOffset(AsHandle(handle_), end_, bytes, size, error)) return false;
  end_ += size;
  return true;
}

bool TemporaryFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size, int& error) {
  // Leaves `end_` alone: a following Write still continues after the previous Write, not after
  // these bytes.
  return WriteAtOffset(AsHandle(handle_), offset, bytes, size, error);
}

void TemporaryFile::ShareWithOtherWriters() {
  // The handle has DELETE access, so another opener that does not share deletion would be refused;
  // closing it lets such writers in. `path_` stays, and RenameTo and Close then work by name.
  // Write and WriteAt need the handle and must not be called afterwards.
  if (handle_ == kNoHandle) return;
  CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
}

bool TemporaryFile::RenameTo(const std::string& finalPath, bool replace, int& error) {
  const std::wstring wide = Wide(finalPath);
  if (handle_ == kNoHandle) {
    if (MoveFileExW(Wide(path_).c_str(), wide.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0) {
      renamed_ = true;
      return true;
    }
    error = ErrnoOf(GetLastError());
    return false;
  }
  // Renamed through the handle, which keeps the file ours until it closes.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (wide.size() + 1) * sizeof(wchar_t), '\0');
  // The structure ends in a variable-length name, hence the larger buffer. FileNameLength is in
  // bytes without the terminator: "a.csv" gives 10, while 12 bytes are copied.
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  if (SetFileInformationByHandle(AsHandle(handle_), FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0) {
    renamed_ = true;
    return true;
  }
  const DWORD failure = GetLastError();
  error = ErrnoOf(failure);
  const bool unsupported = failure == ERROR_INVALID_PARAMETER || failure == ERROR_NOT_SUPPORTED ||
                           failure == ERROR_INVALID_FUNCTION || failure == ERROR_CALL_NOT_IMPLEMENTED;
  if (!unsupported) return false;
  // A system that cannot rename by handle: by name, once the handle is closed.
  ShareWithOtherWriters();
  // The handle is now gone, so this call takes the by-name branch above and cannot recurse again.
  return RenameTo(finalPath, replace, error);
}

void TemporaryFile::Close() {
  // An empty `path_` marks an object without a file, which makes a second Close harmless and lets
  // Create begin with one.
  if (path_.empty()) return;
  bool deleted = renamed_;
  if (handle_ != kNoHandle) {
    const HANDLE file = AsHandle(handle_);
    FILE_DISPOSITION_INFO dispose{TRUE};
    // Marked through the handle, the file disappears when the handle closes. If marking fails, it
    // is deleted by name below, which has to wait for CloseHandle because the handle does not
    // share deletion.
    if (!renamed_) deleted = SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != 0;
    CloseHandle(file);
    handle_ = kNoHandle;
  }
  if (!deleted) DeleteFileW(Wide(path_).c_str());
  path_.clear();
}

void RemoveStaleTemporaries(const std::string& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Wide(names::InFolder(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(found.cFileName);
    // In a do-while loop `continue` goes to the condition, so the search still advances to the
    // next entry.
    if (!names::IsTemporaryName(name) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // Opening for deletion fails while a writer holds the file (it never shares deletion).
    const HANDLE file = CreateFileW(Wide(names::InFolder(folder, name)).c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The file was opened to be deleted on close, so closing it is the deletion.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

// No listing is offered on this platform. Callers must tell nullopt, "unknown", from an empty set.
std::optional<std::set<std::string>> NamesInFolder(const std::string&) { return std::nullopt; }

bool RemoveOutput(const std::string& path) {
  // A file that is already gone counts as removed.
  return DeleteFileW(Wide(path).c_str()) != 0 || ErrnoOf(GetLastError()) == ENOENT;
}

// Returns nullptr with `error` ELOOP when the path is a link, and with `error` 0 when it turns out
// to be the input under another name; a caller must therefore test the stream, not the error.
std::FILE* OpenClassicOutput(const std::string& path, bool append, int& error, const char* input) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = ELOOP;
    return nullptr;
  }
  // OPEN_ALWAYS keeps existing content. It is cut off only by SetEndOfFile, after the checks on
  // the opened file, so a refused file is left intact.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrnoOf(GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(file, &information) != 0) {
    const FileId id{information.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    // Asked again of the opened file, since the name may have become a link after the first look.
    const bool link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (link || (input != nullptr && information.nNumberOfLinks > 1 && IdentifyFile(input) == id)) {
      CloseHandle(file);
      error = link ? ELOOP : 0;
      return nullptr;
    }
  }
  if (!append && SetEndOfFile(file) == 0) {
    error = ErrnoOf(GetLastError());
    CloseHandle(file);
    return nullptr;
  }
  // From here the descriptor owns the handle, and after _fdopen the stream owns the descriptor.
  // Each failure therefore closes only the outermost owner: CloseHandle above this point, _close
  // after it.
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), append ? _O_APPEND | _O_BINARY : _O_BINARY);
  if (descriptor < 0) {
    error = EMFILE;
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, append ? "ab" : "wb");
  if (stream == nullptr) {
    error = errno;
    _close(descriptor);
  }
  return stream;
}

#else

OutputPathState LookAtOutputPath(const std::string& path) {
  OutputPathState state;
  struct stat status;
  // lstat describes a link itself, so `id` is then the link's own identity and not its target's.
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      // Only a name too long is known not to exist; after another error, such as a folder that may
      // not be searched, the path is taken to exist.
      state.exists = errno != ENAMETOOLONG;
      state.error = errno;
    }
    return state;
  }
  state.exists = true;
  state.link = S_ISLNK(status.st_mode);
  state.id = FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return state;
}

bool TemporaryFile::Create(const std::string& folder, const std::string& name, int& error) {
  Close();
  RemoveStaleTemporariesOnce(folder);
  error = EEXIST;
  for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
    const std::string path = names::InFolder(folder, names::TemporaryName(name, NextRandom()));
    // O_EXCL makes the open fail if the name is taken, even by a link, so an existing file is
    // never opened here. Mode 0666 is narrowed by the umask, giving the finished output ordinary
    // permissions.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
      error = errno;
      if (error == EMFILE && RaiseOpenFileLimit()) error = EEXIST;  // once more, under the new limit
      continue;
    }
    // Held until the file is closed: a later run removes only unlocked temporaries.
    while (flock(file, LOCK_EX) != 0 && errno == EINTR) {
    }
    path_ = path;
    handle_ = file;
    end_ = 0;
    renamed_ = false;
    return true;
  }
  return false;
}

bool TemporaryFile::Write(const void* bytes, std::size_t size, int& error) {
  if (!WriteAtOffset(static_cast<int>(handle_), end_, bytes, size, error)) return false;
  end_ += size;
  return true;
}

bool TemporaryFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size, int& error) {
  return WriteAtOffset(static_cast<int>(handle_), offset, bytes, size, error);
}

bool TemporaryFile::RenameTo(const std::string& finalPath, bool replace, int& error) {
  // On success `error` becomes 0 and `renamed_` keeps Close from unlinking. On failure `path_`
  // still names the temporary, so the rename can be tried again.
  error = replace ? (rename(path_.c_str(), finalPath.c_str()) == 0 ? 0 : errno)
                  : RenameWithoutReplacing(path_.c_str(), finalPath.c_str());
  renamed_ = error == 0;
  return renamed_;
}

// Nothing to release: flock is advisory, and an open descriptor does not stop others from opening
// and writing the file.
void TemporaryFile::ShareWithOtherWriters() {}

void TemporaryFile::Close() {
  if (path_.empty()) return;
  // Removed while still locked, so no other run can take it for a dead writer's.
  if (!renamed_) unlink(path_.c_str());
  close(static_cast<int>(handle_));
  handle_ = kNoHandle;
  path_.clear();
}

void RemoveStaleTemporaries(const std::string& folder) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  const int at = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    if (!names::IsTemporaryName(entry->d_name)) continue;
    // O_NONBLOCK keeps the open from hanging on a named pipe with a matching name. This open has a
    // lock of its own, so even temporaries of this same process show up as locked.
    const int file = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat held;
    struct stat named;
    // Its writer is gone when the lock can be had; the name must still be that file.
    const bool stale = fstat(file, &held) == 0 && S_ISREG(held.st_mode) && flock(file, LOCK_EX | LOCK_NB) == 0 &&
                       !JustCreated(held) && fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    // Unlinked before the close, while the lock taken above is still held.
    if (stale) unlinkat(at, entry->d_name, 0);
    close(file);
  }
  closedir(directory);
}

std::optional<std::set<std::string>> NamesInFolder(const std::string& folder) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return std::nullopt;
  // Entries go in unfiltered, so "." and ".." are in the set as well.
  std::set<std::string> entries;
  while (const dirent* entry = readdir(directory)) entries.insert(entry->d_name);
  closedir(directory);
  return entries;
}

bool RemoveOutput(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

std::FILE* OpenClassicOutput(const std::string& path, bool append, int& error, const char* input) {
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    error = ELOOP;
    return nullptr;
  }
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int file = open(path.c_str(), flags, 0666);
  if (file < 0) {
    error = errno;
    return nullptr;
  }
  // The input under another name has two links or more.
  if (input != nullptr && fstat(file, &status) == 0 && status.st_nlink > 1 &&
      IdentifyFile(input) == FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}) {
    close(file);
    error = 0;
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes it; only when fdopen fails is it
  // closed here.
  std::FILE* stream = fdopen(file, append ? "ab" : "wb");
  if (stream == nullptr) {
    error = errno;
    close(file);
  }
  return stream;
}

#endif

}  // namespace platform
