/*
 * Holds one process-wide stop flag that is set, polled and withdrawn; setting it reaches every
 * thread that polls it.
 */
#include "base/job_stop.h"

#include <atomic>

namespace {

std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop is asked for from signal handlers");

}  // namespace

void RequestJobStop() { g_stopRequested.store(true); }

bool JobStopRequested() { return g_stopRequested.load(std::memory_order_relaxed); }

void WithdrawJobStop() { g_stopRequested.store(false); }
