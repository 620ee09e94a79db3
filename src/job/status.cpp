/*
 * Routes a job's notifications to a sink and stores the next job's path and options. PostStatus
 * prefers the calling thread's own sink over the shared one, and ReportProgress goes through it.
 */
#include "job/status.h"

#include "platform/truncate.h"

std::string g_inputPath;
ConversionStatusSink* g_statusWindow = nullptr;
platform::Mutex g_pathMutex;
platform::Mutex g_windowMutex;

void SetJobInputPath(const std::string& path) {
  platform::Lock lock(g_pathMutex);
  g_inputPath = path;
}

namespace {
options::OptionValues g_jobOptions;
}  // namespace

void SetJobOptions(const options::OptionValues& values) {
  platform::Lock lock(g_pathMutex);
  g_jobOptions = values;
}

const options::OptionValues& JobOptionsLocked() { return g_jobOptions; }

void SetStatusWindow(ConversionStatusSink* sink) {
  platform::Lock lock(g_windowMutex);
  g_statusWindow = sink;
}

namespace {
thread_local ConversionStatusSink* t_threadSink = nullptr;
}  // namespace

// Restoring the previous sink lets these nest, provided they end in reverse order on the same
// thread.
ThreadStatusSink::ThreadStatusSink(ConversionStatusSink* sink) : previous_(t_threadSink) { t_threadSink = sink; }
ThreadStatusSink::~ThreadStatusSink() { t_threadSink = previous_; }

void PostStatus(std::int32_t kind, std::int32_t value) {
  if (t_threadSink != nullptr) {
    t_threadSink->Post(kind, value);
    return;
  }
  // Held during Post, so once SetStatusWindow returns, no post through the shared pointer is still
  // running in the old sink.
  platform::Lock lock(g_windowMutex);
  if (g_statusWindow != nullptr) g_statusWindow->Post(kind, value);
}

void ReportProgress(float fraction) {
  const double percent = static_cast<double>(fraction) * 100.0;
  PostStatus(STATUS_PROGRESS, platform::TruncateToInt32(percent));
}
