// Work over a range that splits freely: the second half on a helper thread
// while the caller's thread does the first.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Calls work(half, begin, end) for [0, middle) as half 0 on the caller's
// thread and for [middle, count) as half 1 on a helper thread, and returns
// when both are done. Without a thread to be had, the caller does both.
void RunInTwoHalves(std::int64_t count, const std::function<void(int half, std::int64_t begin, std::int64_t end)>& work);

}  // namespace platform
