// Work over a range that splits freely, shared by the caller's thread and a
// helper thread: each takes the next part of the range when done with its
// last, so a helper that starts late, or a processor that is slower, costs
// only its share.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Calls work(begin, end) for the parts [0, grain), [grain, 2 * grain), ... of
// [0, count), each once, on the caller's thread and on a helper thread, and
// returns when all are done. Without a thread to be had, the caller does all.
void ShareWork(std::int64_t count, std::int64_t grain, const std::function<void(std::int64_t begin, std::int64_t end)>& work);

}  // namespace platform
