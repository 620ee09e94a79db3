// The status protocol between a conversion job and its front end, the one
// progress rule of every converter, and the job's words beyond its code.
#pragma once

#include <cstdint>
#include <string>

// Window message number of a status notification on Windows.
inline constexpr std::uint32_t WM_CONVERT_STATUS = 2000;

enum : std::int32_t {
  STATUS_STARTED = 0,   // value 0, once, as the job's first act
  STATUS_FINISHED = 1,  // value: the ResultCode, once, as the job's last act
  STATUS_PROGRESS = 2,  // value: percent
};

struct JobResult;

// The one way out of a job. Post must return at once, keep the order of the
// posts of one job, and never call back into the job.
class ConversionStatusSink {
 public:
  virtual ~ConversionStatusSink() = default;
  virtual void Post(std::int32_t kind, std::int32_t value) = 0;
  // The job's result, handed over once just before STATUS_FINISHED is posted:
  // whoever sees that notification may then rely on what was kept here. The
  // default keeps nothing.
  virtual void Finish(const JobResult&) {}
};

// Posts one notification to the calling thread's sink (a job run by RunJob);
// a thread without one posts to no one.
void PostStatus(std::int32_t kind, std::int32_t value);

// Gives the calling thread a sink of its own for its lifetime (nullptr: none),
// and a place for the job's message (NoteJobMessage).
class ThreadStatusSink {
 public:
  explicit ThreadStatusSink(ConversionStatusSink* sink);
  ~ThreadStatusSink();
  ThreadStatusSink(const ThreadStatusSink&) = delete;
  ThreadStatusSink& operator=(const ThreadStatusSink&) = delete;

  // The first message noted on this thread while this sink was its own.
  const std::string& Message() const { return message_; }

 private:
  friend void PostStatus(std::int32_t kind, std::int32_t value);
  friend void NoteJobMessage(std::string message);
  ConversionStatusSink* sink_;
  ThreadStatusSink* previous_;
  std::string message_;
};

// Posts STATUS_PROGRESS with the fraction's percent, truncated toward zero
// after widening the single-precision fraction (0.29f posts 28).
void ReportProgress(float fraction);

// What a converter's code alone cannot say (the file a write failed on and
// why), kept for the calling thread's job; the first one noted stays. A
// thread without a ThreadStatusSink drops it.
void NoteJobMessage(std::string message);

// "cannot write PATH: REASON", REASON the system's text for `error` (an errno
// value; 0 leaves it out); for ELOOP "PATH: is a symbolic link; not written".
std::string WriteFailureMessage(const std::string& path, int error);
