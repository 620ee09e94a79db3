#include "platform/platform.h"

#include <cerrno>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#else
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

void StartDetachedThread(std::function<void()> body) {
  std::thread(std::move(body)).detach();
}

}  // namespace platform
