#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/job_context.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

std::size_t LastFolderSeparator(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsFolderSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

std::optional<std::string> OutputFolderOr(const std::string& folder) {
  if (!folder.empty()) return folder;
  return CurrentDirectory();
}

std::optional<std::string> CurrentDirectory() {
  std::vector<char> buffer(1024);
  for (;;) {
#ifdef _WIN32
    const char* got = _getcwd(buffer.data(), static_cast<int>(buffer.size()));
#else
    const char* got = getcwd(buffer.data(), buffer.size());
#endif
    if (got != nullptr) return std::string(got);
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::string AbsolutePath(const std::string& path) { return AbsolutePaths({path}).front(); }

std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths) {
  std::vector<std::string> absolute;
  absolute.reserve(paths.size());
#ifdef _WIN32
  // A Windows path may be relative to another drive's own current directory:
  // std::filesystem resolves each, told the text is UTF-8 (it would read a
  // plain narrow string in another code page than the one it writes).
  for (const std::string& path : paths) {
    std::error_code error;
    const std::u8string resolved =
        std::filesystem::absolute(std::filesystem::path(std::u8string(path.begin(), path.end())), error).u8string();
    const bool stays = path.empty() || error;  // an empty path, or one the system cannot resolve
    absolute.push_back(stays ? path : std::string(resolved.begin(), resolved.end()));
  }
#else
  // The current directory asked once for all (a command line of thousands of files).
  const std::optional<std::string> current = CurrentDirectory();
  for (const std::string& path : paths) {
    const bool joined = current && !path.empty() && path.front() != kFolderSeparator;
    absolute.push_back(joined ? (std::filesystem::path(*current) / path).string() : path);
  }
#endif
  return absolute;
}

namespace {

std::int64_t Position(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

bool Seek(std::FILE* file, std::int64_t position) {
#ifdef _WIN32
  return _fseeki64(file, position, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

}  // namespace

namespace {
std::atomic<std::uint64_t> g_inputOpens{0};
}  // namespace

std::FILE* OpenInput(const char* path) {
  if (path == nullptr) return nullptr;
  g_inputOpens.fetch_add(1, std::memory_order_relaxed);
  return std::fopen(path, "rb");
}

std::uint64_t InputOpens() { return g_inputOpens.load(std::memory_order_relaxed); }

std::uint64_t FileBytes(std::FILE* file) {
#ifndef _WIN32
  // A disk file's size in one call, where the seeks below take three or four.
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) return static_cast<std::uint64_t>(status.st_size);
#endif
  const std::int64_t position = Position(file);
  if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
  const std::int64_t end = Position(file);
  Seek(file, position);
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

#ifdef _WIN32

namespace {

// The volume and index of an existing file or folder, without opening it for
// reading or writing.
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION& identity) {
  const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &identity) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

std::optional<FileId> IdentifyFile(const char* path) {
  BY_HANDLE_FILE_INFORMATION identity;
  if (!FileIdentity(path, identity)) return std::nullopt;
  return FileId{identity.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow};
}

PathKind KindOfPath(const char* path) {
  // No access asked for: a pipe or device answers at once.
  const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return PathKind::Unknown;
  PathKind kind = PathKind::Other;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) != 0) {
    kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::DiskFile;
  }
  CloseHandle(file);
  return kind;
}

std::size_t ReadAt(std::FILE* file, std::uint64_t offset, void* target, std::size_t size) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  // A positioned ReadFile on a handle opened for plain reads moves the file
  // pointer to the end of what it read: put it back for the stream's reads.
  LARGE_INTEGER pointer{};
  const bool kept = SetFilePointerEx(handle, LARGE_INTEGER{}, &pointer, FILE_CURRENT) != 0;
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t position = offset + done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size - done, DWORD{1} << 30));
    DWORD got = 0;
    if (ReadFile(handle, static_cast<char*>(target) + done, want, &got, &at) == 0 || got == 0) break;
    done += got;
  }
  if (kept) SetFilePointerEx(handle, pointer, nullptr, FILE_BEGIN);
  return done;
}

Mutex::Mutex() : handle_(CreateMutexW(nullptr, FALSE, nullptr)) {}
Mutex::~Mutex() { CloseHandle(handle_); }
void Mutex::lock() { WaitForSingleObject(handle_, INFINITE); }
void Mutex::unlock() { ReleaseMutex(handle_); }

namespace {
DWORD WINAPI RunThreadBody(void* parameter) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}
}  // namespace

// Default security and stack size, not suspended, normal priority; the
// handle is not kept.
void StartDetachedThread(std::function<void()> body) {
  auto parameter = std::make_unique<std::function<void()>>(std::move(body));
  const HANDLE thread = CreateThread(nullptr, 0, RunThreadBody, parameter.get(), 0, nullptr);
  if (thread == nullptr) return;
  parameter.release();
  CloseHandle(thread);
}

#else

std::size_t ReadAt(std::FILE* file, std::uint64_t offset, void* target, std::size_t size) {
  const int descriptor = fileno(file);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor, static_cast<char*>(target) + done, size - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

PathKind KindOfPath(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return PathKind::Unknown;
  if (S_ISREG(status.st_mode)) return PathKind::DiskFile;
  return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::Other;
}

std::optional<FileId> IdentifyFile(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

void StartDetachedThread(std::function<void()> body) {
  std::thread(std::move(body)).detach();
}

#endif

bool IsSameFile(const char* a, const char* b) {
  // `b` first: an output that does not exist yet is the common answer.
  const std::optional<FileId> second = IdentifyFile(b);
  return second && IdentifyFile(a) == second;
}

namespace {

// The processor the calling thread runs on; -1 where the system does not tell.
int CurrentProcessor() {
#ifdef __linux__
  return sched_getcpu();
#else
  return -1;
#endif
}

// Moves the calling thread to a processor other than `processor` when one may
// run it (its allowed set without that one, then the whole set again, which
// leaves it where it now is).
void MoveOffProcessor([[maybe_unused]] int processor) {
#ifdef __linux__
  cpu_set_t allowed;
  if (processor < 0 || processor >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  cpu_set_t others = allowed;
  CPU_CLR(processor, &others);
  if (CPU_COUNT(&others) == 0 || sched_setaffinity(0, sizeof others, &others) != 0) return;
  (void)sched_setaffinity(0, sizeof allowed, &allowed);
#endif
}

}  // namespace

std::thread StartHelperThread(std::function<void()> body) {
  try {
    return std::thread([body = std::move(body), processor = CurrentProcessor(), context = CurrentJobContext()] {
      const ThreadJobContext own(context);
      MoveOffProcessor(processor);
      body();
    });
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

constexpr std::size_t kPopulatedBytes = 64 << 10;

std::size_t RoundToLargePages(std::size_t bytes) {
  if (bytes > SIZE_MAX - kLargePageBytes) throw std::bad_alloc();
  return (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
}

// The whole pages of [memory, memory + bytes) in units of `page`.
[[maybe_unused]] std::pair<std::uintptr_t, std::uintptr_t> WholePages(void* memory, std::size_t bytes, std::uintptr_t page) {
  const auto first = reinterpret_cast<std::uintptr_t>(memory);
  return {(first + page - 1) & ~(page - 1), (first + bytes) & ~(page - 1)};
}

// Asks the system to back the whole large pages inside the buffer with large
// pages (transparent huge pages on Linux; nothing elsewhere).
void AskLargePages([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto [start, end] = WholePages(memory, bytes, kLargePageBytes);
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

// Makes the whole pages of the buffer present in one call rather than one
// fault at a time, where the system offers that.
void Populate([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const auto [start, end] = WholePages(memory, bytes, 4096);
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

void* AllocateBuffer(std::size_t bytes) {
  if (bytes < kLargePageBytes / 2) {
    void* memory = ::operator new(bytes);
    if (bytes >= kPopulatedBytes) Populate(memory, bytes);
    return memory;
  }
  const std::size_t rounded = RoundToLargePages(bytes);
  void* memory = ::operator new(rounded, std::align_val_t{kLargePageBytes});
  // A large page comes whole at its first touch: pages never touched (the
  // unused end of a text buffer) cost nothing.
  AskLargePages(memory, rounded);
  return memory;
}

void FreeBuffer(void* memory, std::size_t bytes) {
  if (bytes < kLargePageBytes / 2) ::operator delete(memory);
  else ::operator delete(memory, std::align_val_t{kLargePageBytes});
}

}  // namespace platform
