// The few things that differ between Windows and the other systems: the
// folder separator, the current directory, and how a background thread starts.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

#ifdef _WIN32
inline constexpr char kFolderSeparator = '\\';
#else
inline constexpr char kFolderSeparator = '/';
#endif

// True for the separator of this platform; on Windows '/' counts too, so a
// typed path with '/' still works.
constexpr bool IsFolderSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == kFolderSeparator;
#endif
}

// Index of the last separator in `path`, or npos.
std::size_t LastFolderSeparator(std::string_view path);

// The process's current working directory, of any length; nothing when the
// system cannot tell it.
std::optional<std::string> CurrentDirectory();

// `folder` when it is given, else the current directory: where a job's
// outputs go.
std::optional<std::string> OutputFolderOr(const std::string& folder);

// `path` (in the programs' narrow encoding, UTF-8) made absolute against the
// current directory, as typed paths are before a job starts; an empty path,
// or one the system cannot resolve, stays as it is.
std::string AbsolutePath(const std::string& path);
// AbsolutePath of each path.
std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths);

// True when both paths lead to one existing file (the same name, or a link
// to it); false when either does not exist.
bool IsSameFile(const char* a, const char* b);

// Which file a path leads to: its device and inode (Windows: its volume's
// serial number and its file ID), the same for every name and link of it.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};
// Nothing when the path leads to no existing file (or cannot be told).
std::optional<FileId> IdentifyFile(const char* path);

// What a path names, as far as reading it goes: a file on a disk, a folder,
// something else (a FIFO, a socket, a device, a pipe: reading it may wait
// for ever), or nothing that can be told (missing, or not open to us).
enum class PathKind { DiskFile, Folder, Other, Unknown };
// Tells without opening the path for reading, so it never waits.
PathKind KindOfPath(const char* path);

// An unnamed, process-local lock.
#ifdef _WIN32
// A Win32 mutex object without a name, created not owned; lock() waits
// without a time limit.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void lock();
  void unlock();

 private:
  void* handle_;
};
#else
using Mutex = std::mutex;
#endif
using Lock = std::lock_guard<Mutex>;

// Opens an input file for reading in byte mode; null when it cannot be
// opened. Every reader of an input opens it here, so that InputOpens can tell
// how often one conversion opened its input.
std::FILE* OpenInput(const char* path);
// How many inputs OpenInput has opened (or tried to) in this process.
std::uint64_t InputOpens();

// The size in bytes of an open file; 0 when the system cannot tell. The
// file's position stays where it was.
std::uint64_t FileBytes(std::FILE* file);

// Reads up to `size` bytes at byte `offset` of an open file without moving
// its position, so that several threads may read one file at once; returns
// how many were read (fewer at the end of the file or on an error).
std::size_t ReadAt(std::FILE* file, std::uint64_t offset, void* target, std::size_t size);

// Starts `body` on a helper thread to be joined, or returns an empty thread
// when none can be had. The helper first moves off the processor of the
// thread that made it: a new thread starts beside its maker and may share its
// processor for milliseconds while another one is idle (Linux; elsewhere it
// stays where the system puts it). The helper works in the job context of
// the thread that made it (base/job_context.h): the same stop, the same
// diagnostics.
std::thread StartHelperThread(std::function<void()> body);

// Starts `body` on a new thread at normal priority; the thread is never joined.
void StartDetachedThread(std::function<void()> body);

// Memory for a buffer that is filled at once and may be megabytes long (a
// capture's sample codes, a chunk of output text). A buffer of half a large
// page or more starts on a large-page boundary, is rounded up to whole large
// pages (at most twice its size), and the system is asked to back it with
// large pages (transparent huge pages on Linux; nothing elsewhere): filling
// it then costs a few page faults instead of thousands, which matters most on
// virtual machines, where each first touch of a small page is dear. A smaller
// one has its pages made present in one request.
// AllocateBuffer throws std::bad_alloc as operator new does; FreeBuffer takes
// the size that was asked for.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;
void* AllocateBuffer(std::size_t bytes);
void FreeBuffer(void* memory, std::size_t bytes);

}  // namespace platform
