// What a front end gives each of its jobs beside the input and the options:
// the stop it owns and where the developer diagnostics go. RunJob installs the
// request's context for the job's thread (ThreadJobContext), so that the
// converters, however deep, ask JobStopRequested() and call Diagnostic()
// without being handed it; a helper thread started for the job
// (platform::StartHelperThread) takes the context of the thread that starts it.
#pragma once

#include <atomic>
#include <cstdio>

// A stop, owned by a front end (the command line's run, a dialog's batch, a
// Python call): set, it asks every job that shares it to stop after its
// current write. Setting it is async-signal-safe, so a signal handler, a
// console control handler or another thread may set it.
using JobStopFlag = std::atomic<bool>;
static_assert(JobStopFlag::is_always_lock_free, "signal handlers set the stop");

struct JobContext {
  const JobStopFlag* stop = nullptr;  // nullptr: never stopped
  std::FILE* diagnostics = nullptr;   // nullptr drops them
};

// Whether the context's stop is set.
inline bool StopSet(const JobContext& context) {
  return context.stop != nullptr && context.stop->load(std::memory_order_relaxed);
}

// Gives the calling thread `context` for this object's lifetime; the one it
// had before comes back after.
class ThreadJobContext {
 public:
  explicit ThreadJobContext(const JobContext& context);
  ~ThreadJobContext();
  ThreadJobContext(const ThreadJobContext&) = delete;
  ThreadJobContext& operator=(const ThreadJobContext&) = delete;

 private:
  friend const JobContext& CurrentJobContext();
  JobContext context_;
  ThreadJobContext* previous_;
};

// The calling thread's context; a thread without one has JobContext{}: no
// stop, no diagnostics.
const JobContext& CurrentJobContext();
