/*
 * Passes text from one calling thread to one writing thread through a small ring guarded by a
 * single mutex. Hand queues a piece and wakes the writer; Run writes the oldest piece and wakes a
 * caller waiting in PendingAtMost. The owner should Drain before destruction, because stopping
 * discards pieces still queued.
 */
#include "loggers/piece_writer.h"

#include <system_error>

PieceWriter::~PieceWriter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  handed_.notify_one();
  thread_.join();
}

bool PieceWriter::Start() {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PieceWriter::Hand(const char* data, std::size_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || pending_ == kMaxPending) return;
    // The free slot wraps round: first_ = 3 with two pending gives (3 + 2) % 4 = 1.
    queue_[(first_ + pending_) % kMaxPending] = Piece{data, size};
    ++pending_;
  }
  handed_.notify_one();
}

bool PieceWriter::PendingAtMost(std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return failed_ || pending_ <= count; });
  return !failed_;
}

void PieceWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return stopping_ || pending_ > 0; });
    // Pieces still queued when the owner stops were given up by it.
    if (stopping_ || failed_) return;
    const Piece piece = queue_[first_];
    // The lock is released so the caller can queue during a slow write. The piece still counts as
    // pending, which keeps its slot and its text from being reused.
    lock.unlock();
    const bool written = std::fwrite(piece.data, 1, piece.size, out_) == piece.size;
    lock.lock();
    if (written) {
      first_ = (first_ + 1) % kMaxPending;
      --pending_;
    } else {
      failed_ = true;
    }
    finished_.notify_one();
  }
}
