// Waiting a short while for another thread without sleeping. On some virtual
// machines a thread that sleeps takes milliseconds to wake, longer than it
// takes to format or write a piece of text; a thread that watches a flag
// sees the change at once. The watch is bounded: a longer wait sleeps. The
// watcher often offers its processor to other threads, so that one waited
// for on the same processor is not kept from running.
#pragma once

#include <chrono>
#include <thread>

namespace platform {

inline constexpr std::chrono::microseconds kWatchTime{2000};

inline void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Checks `ready()` until it holds (true) or kWatchTime has passed (false).
template <typename Ready>
bool Watch(const Ready& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kWatchTime;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if (i % 64 == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    PauseBriefly();
  }
}

}  // namespace platform
