#include "platform/platform.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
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

bool IsSameFile(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return FileIdentity(a, first) && FileIdentity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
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

bool IsSameFile(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

void StartDetachedThread(std::function<void()> body) {
  std::thread(std::move(body)).detach();
}

#endif

#if defined(MADV_HUGEPAGE)

void PreferLargePages(void* data, std::size_t bytes) {
  const auto pageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + pageBytes - 1) / pageBytes * pageBytes;
  const std::uintptr_t end = (start + bytes) / pageBytes * pageBytes;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

#else

void PreferLargePages(void*, std::size_t) {}

#endif

}  // namespace platform
