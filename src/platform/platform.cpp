#include "platform/platform.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <sys/mman.h>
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

void StartDetachedThread(std::function<void()> body) {
  std::thread(std::move(body)).detach();
}

#endif

namespace {

constexpr std::size_t kPopulatedBytes = 64 << 10;

bool UsesLargePages(std::size_t bytes) { return bytes >= kLargePageBytes / 2; }

// Makes the whole pages of [memory, memory + bytes) present in one call
// rather than one fault at a time, where the system offers that.
void Populate([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const std::uintptr_t page = 4096;
  const auto first = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t start = (first + page - 1) & ~(page - 1);
  const std::uintptr_t end = (first + bytes) & ~(page - 1);
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

void* AllocateBuffer(std::size_t bytes) {
  if (!UsesLargePages(bytes)) {
    void* memory = ::operator new(bytes);
    if (bytes >= kPopulatedBytes) Populate(memory, bytes);
    return memory;
  }
  const std::size_t whole = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  void* memory = ::operator new(whole, std::align_val_t{kLargePageBytes});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  (void)madvise(memory, whole, MADV_HUGEPAGE);
#endif
  Populate(memory, whole);
  return memory;
}

void FreeBuffer(void* memory, std::size_t bytes) {
  if (UsesLargePages(bytes)) ::operator delete(memory, std::align_val_t{kLargePageBytes});
  else ::operator delete(memory);
}

}  // namespace platform
