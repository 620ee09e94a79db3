#include "platform/piece_pipeline.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/watch.h"

namespace platform {
namespace {

// The pieces' states, shared by the caller's thread and the helper, which do
// the same work: claim the next piece, format it, wait for its turn, write it.
class Pipeline {
 public:
  explicit Pipeline(const PieceWork& work) : work_(work) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  PieceResult Run() {
    // Without a helper thread the caller's thread does every piece; a single
    // piece is not worth starting one.
    const bool helped = work_.helped && work_.count > 1;
    std::thread helper = helped ? StartHelperThread([this] { WorkGuarded(false); }) : std::thread();
    WorkGuarded(true);
    if (helper.joinable()) helper.join();
    if (failure_) std::rethrow_exception(failure_);
    return result_;
  }

 private:
  // What either thread throws stops the work and is thrown again on the
  // caller's thread.
  void WorkGuarded(bool caller) {
    try {
      Work(caller);
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      Stop(PieceResult::Done);
    }
  }

  // The caller's thread also announces every piece written (on either
  // thread) whenever it holds the lock, and stays until every piece is
  // written; no piece is written before the ones before it are announced.
  void Work(bool caller) {
    std::unique_lock lock(mutex_);
    const auto waitUntil = [&](auto ready) {
      for (;;) {
        if (caller) AnnounceWritten(lock);
        if (stopped_ || ready()) return;
        AwaitChange(lock);
      }
    };
    for (;;) {
      waitUntil([&] { return claimed_ == work_.count || CanClaim(); });
      if (stopped_) return;
      if (claimed_ == work_.count) {
        if (caller) waitUntil([&] { return written_ == work_.count; });
        return;
      }
      const std::int64_t piece = claimed_++;
      lock.unlock();
      const bool formatted = work_.format(piece);
      lock.lock();
      ++formatsEnded_;
      Changed();
      waitUntil([&] { return written_ == piece && AllAnnounced(); });
      if (stopped_) return;
      if (!formatted) return Stop(PieceResult::FormatFailed);
      if (work_.stopRequested != nullptr && work_.stopRequested()) return Stop(PieceResult::Stopped);
      lock.unlock();
      const bool wrote = work_.write(piece);
      lock.lock();
      if (!wrote) return Stop(PieceResult::WriteFailed);
      ++written_;
      Changed();
    }
  }

  bool AllAnnounced() const { return !work_.written || announced_ == written_; }

  // Calls work_.written for each written piece not yet announced, in order,
  // with the lock released.
  void AnnounceWritten(std::unique_lock<std::mutex>& lock) {
    if (AllAnnounced()) return;
    while (announced_ < written_) {
      const std::int64_t piece = announced_;
      lock.unlock();
      work_.written(piece);
      lock.lock();
      ++announced_;
    }
    Changed();
  }

  // The next piece's slot is free once the piece before in it is written;
  // when pieces must be formatted one at a time, the one before must be done.
  bool CanClaim() const {
    return claimed_ < written_ + kPiecesInFlight && (work_.formatsInParallel || formatsEnded_ == claimed_);
  }

  // Ends the work for both threads: pieces not yet written never will be.
  void Stop(PieceResult result) {
    if (stopped_) return;
    stopped_ = true;
    result_ = result;
    Changed();
  }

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

  const PieceWork& work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<std::uint64_t> changes_{0};
  std::int64_t claimed_ = 0;       // pieces handed to a thread
  std::int64_t formatsEnded_ = 0;  // pieces whose formatting has ended
  std::int64_t written_ = 0;       // pieces written, in order
  std::int64_t announced_ = 0;     // pieces passed to work_.written, by the caller's thread
  bool stopped_ = false;
  PieceResult result_ = PieceResult::Done;
  std::exception_ptr failure_;
};

}  // namespace

PieceResult RunPieces(const PieceWork& work) {
  if (work.count <= 0) return PieceResult::Done;
  Pipeline pipeline(work);
  return pipeline.Run();
}

}  // namespace platform
