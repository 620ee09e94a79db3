/*
 * Routes notifications and the job's message to the sink object installed on the calling thread.
 * Nested sinks form a stack that each destructor unwinds, so they must end in reverse order of
 * creation.
 */
#include "base/status.h"

#include <cerrno>

#include <system_error>

#include "base/truncate.h"

namespace {
thread_local ThreadStatusSink* t_threadSink = nullptr;
}  // namespace

ThreadStatusSink::ThreadStatusSink(ConversionStatusSink* sink) : sink_(sink), previous_(t_threadSink) {
  t_threadSink = this;
}

ThreadStatusSink::~ThreadStatusSink() { t_threadSink = previous_; }

void PostStatus(std::int32_t kind, std::int32_t value) {
  if (t_threadSink != nullptr && t_threadSink->sink_ != nullptr) t_threadSink->sink_->Post(kind, value);
}

void ReportProgress(float fraction) {
  // A NaN fraction fails the range test in TruncateToInt32 and posts INT32_MIN.
  const double percent = static_cast<double>(fraction) * 100.0;
  PostStatus(STATUS_PROGRESS, platform::TruncateToInt32(percent));
}

void NoteJobMessage(std::string message) {
  // An empty message does not claim the place, so a later one can still be kept.
  if (t_threadSink != nullptr && t_threadSink->message_.empty()) t_threadSink->message_ = std::move(message);
}

std::string WriteFailureMessage(const std::string& path, int error) {
  // The writers open no output through a link: ELOOP is a link where the output would go.
  if (error == ELOOP) return path + ": is a symbolic link; not written";
  std::string message = "cannot write " + path;
  if (error != 0) message += ": " + std::generic_category().message(error);
  return message;
}
