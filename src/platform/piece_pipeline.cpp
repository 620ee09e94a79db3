#include "platform/piece_pipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/watch.h"

namespace platform {
namespace {

// The pieces' states, shared by the caller's thread and the helper. Pieces
// are claimed in order; each is formatted by one thread.
class Pipeline {
 public:
  explicit Pipeline(const PieceWork& work) : work_(work) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() { StopHelper(); }

  PieceResult Run() {
    StartHelper();
    // When only one piece may be formatted at a time, the helper formats them all if there is one.
    const bool callerFormats = work_.formatsInParallel || !helper_.joinable();
    std::unique_lock lock(mutex_);
    while (written_ < work_.count) {
      if (formatted_ > written_) {
        lock.unlock();
        if (!work_.write(written_)) return PieceResult::WriteFailed;
        lock.lock();
        ++written_;
        Changed();
      } else if (written_ == failedPiece_) {
        return PieceResult::FormatFailed;
      } else if (callerFormats && CanClaim()) {
        FormatClaimed(lock);
      } else {
        AwaitChange(lock);
      }
    }
    return PieceResult::Done;
  }

 private:
  // Every change of the states below is made under the lock and counted.
  void Changed() {
    changes_.fetch_add(1, std::memory_order_release);
    changed_.notify_all();
  }
  // Waits, with the lock held on entry and on return, for the next change:
  // watching the count first, then asleep.
  void AwaitChange(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t seen = changes_.load(std::memory_order_relaxed);
    lock.unlock();
    const bool seenChange = Watch([&] { return changes_.load(std::memory_order_acquire) != seen; });
    lock.lock();
    if (!seenChange && changes_.load(std::memory_order_relaxed) == seen) changed_.wait(lock);
  }

  bool CanClaim() const {
    return claimed_ < work_.count && claimed_ < written_ + kPiecesInFlight && claimed_ < failedPiece_;
  }

  // Formats the next piece with the lock released; pieces finish in any
  // order, and `formatted_` counts those whose predecessors are all done.
  void FormatClaimed(std::unique_lock<std::mutex>& lock) {
    const std::int64_t piece = claimed_++;
    lock.unlock();
    const bool ok = work_.format(piece);
    lock.lock();
    if (!ok) failedPiece_ = std::min(failedPiece_, piece);
    done_[static_cast<std::size_t>(PieceSlot(piece))] = true;
    while (formatted_ < claimed_ && formatted_ < failedPiece_ && done_[static_cast<std::size_t>(PieceSlot(formatted_))]) {
      done_[static_cast<std::size_t>(PieceSlot(formatted_))] = false;
      ++formatted_;
    }
    Changed();
  }

  void StartHelper() {
    try {
      helper_ = std::thread([this] { HelperLoop(); });
    } catch (const std::exception&) {
      // No thread to be had: the caller's thread formats every piece.
    }
  }
  void HelperLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!stopping_ && !CanClaim()) AwaitChange(lock);
      if (stopping_) return;
      FormatClaimed(lock);
    }
  }
  void StopHelper() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      Changed();
    }
    if (helper_.joinable()) helper_.join();
  }

  const PieceWork& work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<std::uint64_t> changes_{0};
  std::int64_t claimed_ = 0;              // pieces handed to a formatter
  std::int64_t formatted_ = 0;            // pieces formatted, all of them before this one too
  std::int64_t written_ = 0;              // pieces written
  std::int64_t failedPiece_ = INT64_MAX;  // the first piece whose formatting failed
  std::array<bool, kPiecesInFlight> done_{};  // formatted, ahead of `formatted_`
  bool stopping_ = false;
  std::thread helper_;
};

}  // namespace

PieceResult RunPieces(const PieceWork& work) {
  if (work.count <= 0) return PieceResult::Done;
  Pipeline pipeline(work);
  return pipeline.Run();
}

}  // namespace platform
