/*
 * Gives tests a private working directory, whole-file reads and writes, and a sink that stores
 * notifications under a mutex. The current directory belongs to the process, so scratch
 * directories must be nested, each restoring the one before it.
 */
#include "test_support.h"

#include <atomic>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#else
#include <process.h>
#define getpid _getpid
#endif

namespace testing_support {

ScratchDirectory::ScratchDirectory() {
  static std::atomic<int> counter{0};
  previous_ = std::filesystem::current_path();
  // The process id separates test processes running at once, the counter the folders within one
  // process.
  path_ = std::filesystem::temp_directory_path() /
          ("tarnwick-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left a folder here.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Step out before deleting, as some systems refuse to remove a current directory. The error
  // codes keep the destructor from throwing.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::File(const std::string& name) const { return (path_ / name).string(); }

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// own_ is the last member, so the mutex and list exist before it is built and outlive it.
RecordingSink::RecordingSink() : own_(this) {}
RecordingSink::~RecordingSink() = default;

void RecordingSink::Post(std::int32_t kind, std::int32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  notifications_.push_back({kind, value});
}

std::vector<Notification> RecordingSink::Notifications() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so callers can walk it while posts continue.
  return notifications_;
}

std::vector<std::int32_t> RecordingSink::Progress() {
  std::vector<std::int32_t> percents;
  // Takes no lock itself: Notifications does, and std::mutex cannot be locked twice by one thread.
  for (const Notification& n : Notifications()) {
    if (n.kind == STATUS_PROGRESS) percents.push_back(n.value);
  }
  return percents;
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace testing_support
