// A thread that writes pieces of text to a file in the order they are handed
// to it, so that the next piece can be formatted while the last one is being
// written. It owns no text: a piece stays the caller's until the writer has
// finished with it (PendingAtMost tells when).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

class PieceWriter {
 public:
  // The most pieces that can wait or be in writing at once.
  static constexpr std::size_t kMaxPending = 4;

  explicit PieceWriter(std::FILE* out) : out_(out) {}
  ~PieceWriter();
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // Starts the thread; false when the system cannot start one.
  bool Start();

  // Queues [data, data + size) behind the pieces handed before; call only
  // when PendingAtMost(kMaxPending - 1) said true. Once a write has failed,
  // pieces are dropped and the file is left alone.
  void Hand(const char* data, std::size_t size);

  // Waits until at most `count` pieces are queued or in writing; false as
  // soon as a write has stored fewer bytes than its piece (nothing further
  // is written then).
  bool PendingAtMost(std::size_t count);

  // Waits until every handed piece is written; false when one failed.
  bool Drain() { return PendingAtMost(0); }

 private:
  struct Piece {
    const char* data = nullptr;
    std::size_t size = 0;
  };

  void Run();

  std::FILE* out_;
  std::mutex mutex_;
  std::condition_variable handed_;    // a piece was queued, or the writer is to stop
  std::condition_variable finished_;  // a piece was written, or a write failed
  Piece queue_[kMaxPending];
  std::size_t first_ = 0;    // index of the oldest pending piece
  std::size_t pending_ = 0;  // pieces queued or in writing
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
