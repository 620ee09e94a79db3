// A status sink that queues the notifications of the jobs for the command
// line's main thread, which waits for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "base/status.h"

struct StatusEvent {
  std::int32_t kind;
  std::int32_t value;
  std::size_t job = 0;  // the job's index among those of one queue
};

class StatusQueue : public ConversionStatusSink {
 public:
  void Post(std::int32_t kind, std::int32_t value) override;
  void Push(const StatusEvent& event);
  // Blocks until a notification arrives.
  StatusEvent Next();
  // Takes a notification if one has arrived.
  bool TryNext(StatusEvent& event);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<StatusEvent> events_;
};
