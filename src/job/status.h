// The status protocol between a conversion job and its front end, the shared
// job state, and the one progress rule of every converter.
#pragma once

#include <cstdint>
#include <string>

#include "options/option_table.h"
#include "platform/platform.h"

// Window message number of a status notification on Windows.
inline constexpr std::uint32_t WM_CONVERT_STATUS = 2000;

enum : std::int32_t {
  STATUS_STARTED = 0,   // value 0, once, after the job copied its input path
  STATUS_FINISHED = 1,  // value: the ResultCode, once, as the job's last act
  STATUS_PROGRESS = 2,  // value: percent
};

// The one way out of a job. Post must return at once, keep the order of the
// posts of one job, and never call back into the job.
class ConversionStatusSink {
 public:
  virtual ~ConversionStatusSink() = default;
  virtual void Post(std::int32_t kind, std::int32_t value) = 0;
};

// Shared job state, alive for the whole run of the program. The path is held
// at any length; g_pathMutex guards it for one copy at a time. g_windowMutex
// guards the sink pointer and every posting through it.
extern std::string g_inputPath;
extern ConversionStatusSink* g_statusWindow;
extern platform::Mutex g_pathMutex;
extern platform::Mutex g_windowMutex;

// Stores the path for the next job (the Convert handler's step).
void SetJobInputPath(const std::string& path);
// Stores the export options for the next job, copied with the path; the
// defaults (an empty set) give the classic output.
void SetJobOptions(const options::OptionValues& values);
// The options stored for the next job; hold g_pathMutex.
const options::OptionValues& JobOptionsLocked();
// Makes `sink` the receiver of every later notification; nullptr drops them.
void SetStatusWindow(ConversionStatusSink* sink);

// Posts one notification: to the calling thread's own sink when it has one
// (a job run by RunJob), else to the shared sink while g_windowMutex is held.
void PostStatus(std::int32_t kind, std::int32_t value);

// Gives the calling thread a sink of its own for its lifetime (nullptr: the
// shared one again).
class ThreadStatusSink {
 public:
  explicit ThreadStatusSink(ConversionStatusSink* sink);
  ~ThreadStatusSink();
  ThreadStatusSink(const ThreadStatusSink&) = delete;
  ThreadStatusSink& operator=(const ThreadStatusSink&) = delete;

 private:
  ConversionStatusSink* previous_;
};

// Posts STATUS_PROGRESS with the fraction's percent, truncated toward zero
// after widening the single-precision fraction (0.29f posts 28).
void ReportProgress(float fraction);
