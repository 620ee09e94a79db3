#include "platform/shared_work.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/platform.h"
#include "platform/watch.h"

namespace platform {

void ShareWork(std::int64_t count, std::int64_t grain, const std::function<void(std::int64_t, std::int64_t)>& work) {
  std::atomic<std::int64_t> next{0};
  std::atomic<int> working{0};  // threads still taking parts
  const auto takeParts = [&] {
    for (std::int64_t begin = next.fetch_add(grain); begin < count; begin = next.fetch_add(grain)) {
      work(begin, std::min(begin + grain, count));
    }
    working.fetch_sub(1, std::memory_order_release);
  };
  working = 2;
  std::thread helper = StartHelperThread(takeParts);
  if (!helper.joinable()) working = 1;
  takeParts();
  if (!helper.joinable()) return;
  // The helper's last part ends about when the caller's does: it is watched for, not slept through.
  Watch([&] { return working.load(std::memory_order_acquire) == 0; });
  helper.join();
}

}  // namespace platform
