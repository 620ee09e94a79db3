/*
 * Keeps a stack of job contexts per thread, linked through previous_, and answers stop and
 * diagnostics queries from the innermost.
 */
#include "base/job_context.h"

#include "base/diagnostics.h"
#include "base/job_stop.h"

namespace {
thread_local ThreadJobContext* t_threadContext = nullptr;
const JobContext kNoContext{};
}  // namespace

ThreadJobContext::ThreadJobContext(const JobContext& context) : context_(context), previous_(t_threadContext) {
  t_threadContext = this;
}

// Contexts must end on their own thread in reverse order of creation, or a wrong one is restored.
ThreadJobContext::~ThreadJobContext() { t_threadContext = previous_; }

const JobContext& CurrentJobContext() {
  return t_threadContext != nullptr ? t_threadContext->context_ : kNoContext;
}

bool JobStopRequested() { return StopSet(CurrentJobContext()); }

void Diagnostic(std::string_view text) {
  std::FILE* stream = CurrentJobContext().diagnostics;
  if (stream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
