#include "platform/two_halves.h"

#include <atomic>
#include <exception>
#include <thread>

#include "platform/platform.h"
#include "platform/watch.h"

namespace platform {

void RunInTwoHalves(std::int64_t count, const std::function<void(int, std::int64_t, std::int64_t)>& work) {
  const std::int64_t middle = count / 2;
  std::atomic<bool> helperDone{false};
  std::thread helper;
  try {
    helper = std::thread([&, processor = CurrentProcessor()] {
      MoveOffProcessor(processor);
      work(1, middle, count);
      helperDone.store(true, std::memory_order_release);
    });
  } catch (const std::exception&) {
    work(1, middle, count);
  }
  work(0, 0, middle);
  if (!helper.joinable()) return;
  // The halves take about as long: the helper's end is watched for, not slept through.
  Watch([&] { return helperDone.load(std::memory_order_acquire); });
  helper.join();
}

}  // namespace platform
