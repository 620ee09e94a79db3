/*
 * A mutex-guarded queue between the threads that post events and the one that takes them, in order
 * of arrival; Next sleeps until there is one, TryNext returns at once.
 */
#include "cli/status_queue.h"

void StatusQueue::Post(std::int32_t kind, std::int32_t value) { Push({kind, value}); }

void StatusQueue::Push(const StatusEvent& event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  ready_.notify_one();
}

StatusEvent StatusQueue::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition also covers events queued before the wait and spurious wakeups.
  ready_.wait(lock, [this] { return !events_.empty(); });
  const StatusEvent event = events_.front();
  events_.pop_front();
  return event;
}

bool StatusQueue::TryNext(StatusEvent& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}
