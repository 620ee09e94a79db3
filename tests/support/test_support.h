// Helpers shared by the tests: a scratch folder that is also the current
// directory, file contents, and a sink that records notifications.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/status.h"

namespace testing_support {

// A fresh folder, made the current directory for the test's lifetime.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as text.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

struct Notification {
  std::int32_t kind;
  std::int32_t value;
  bool operator==(const Notification&) const = default;
};

// Records every notification; the sink of the thread that made it while
// alive (converters called there post to it), and of any RunJob given it.
class RecordingSink : public ConversionStatusSink {
 public:
  RecordingSink();
  ~RecordingSink() override;
  void Post(std::int32_t kind, std::int32_t value) override;
  std::vector<Notification> Notifications();
  // Percent values of the STATUS_PROGRESS notifications, in order.
  std::vector<std::int32_t> Progress();

 private:
  std::mutex mutex_;
  std::vector<Notification> notifications_;
  ThreadStatusSink own_;
};

// Joins lines with "\r\n" after each, as the waveform files end their lines.
std::string CrLfLines(const std::vector<std::string>& lines);

}  // namespace testing_support
