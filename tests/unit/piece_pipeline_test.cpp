#include "platform/piece_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using platform::PieceResult;

// Pieces whose text is their number, with what each step saw: the order of
// the writes and announcements, pieces formatted over an unwritten piece of
// the same slot, formats that overlapped when they must not, writes that
// came before the pieces before them were announced.
struct Recorder {
  explicit Recorder(std::int64_t count, bool parallel) {
    work.count = count;
    work.formatsInParallel = parallel;
    work.format = [this](std::int64_t piece) {
      if (std::this_thread::get_id() != caller) formattedElsewhere.fetch_add(1);
      const int running = ++formatting;
      if (!work.formatsInParallel && (running > 1 || formatsEnded.load() != piece)) overlaps.fetch_add(1);
      const int slot = platform::PieceSlot(piece);
      if (piece >= platform::kPiecesInFlight && written.load() <= piece - platform::kPiecesInFlight) {
        slotReused.fetch_add(1);
      }
      slots[static_cast<std::size_t>(slot)] = piece;
      // Long enough that formats that must not overlap would.
      std::atomic<int> spin{0};
      while (spin.fetch_add(1, std::memory_order_relaxed) < 2000) {
      }
      const bool ok = piece != failFormatAt;
      --formatting;
      formatsEnded.fetch_add(1);
      return ok;
    };
    work.write = [this](std::int64_t piece) {
      if (announcedCount.load() != piece) writtenBeforeAnnounced.fetch_add(1);
      if (piece == failWriteAt) return false;
      const std::lock_guard lock(mutex);
      order.push_back(slots[static_cast<std::size_t>(platform::PieceSlot(piece))]);
      written.store(piece + 1);
      return true;
    };
    work.written = [this](std::int64_t piece) {
      if (std::this_thread::get_id() != caller) announcedElsewhere.fetch_add(1);
      if (piece == throwAt) throw std::runtime_error("sink failed");
      announced.push_back(piece);
      announcedCount.fetch_add(1);
    };
  }
  std::vector<std::int64_t> Written() {
    const std::lock_guard lock(mutex);
    return order;
  }

  platform::PieceWork work;
  std::int64_t failFormatAt = -1;
  std::int64_t failWriteAt = -1;
  std::int64_t throwAt = -1;
  std::array<std::int64_t, platform::kPiecesInFlight> slots{};
  std::atomic<int> formatting{0};
  std::atomic<std::int64_t> formatsEnded{0};
  std::atomic<std::int64_t> written{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> slotReused{0};
  std::mutex mutex;
  std::vector<std::int64_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> announcedElsewhere{0};
  std::atomic<int> formattedElsewhere{0};
  std::atomic<std::int64_t> announcedCount{0};
  std::atomic<int> writtenBeforeAnnounced{0};  // writes that came before every earlier piece was announced
  std::vector<std::int64_t> announced;  // by the caller's thread only
};

std::vector<std::int64_t> UpTo(std::int64_t end) {
  std::vector<std::int64_t> pieces;
  for (std::int64_t p = 0; p < end; ++p) pieces.push_back(p);
  return pieces;
}

TEST(PiecePipeline, WritesEveryPieceInOrderFromItsOwnSlot) {
  for (const bool parallel : {true, false}) {
    for (const std::int64_t count : {1, 2, 3, 500}) {
      Recorder r(count, parallel);
      EXPECT_EQ(platform::RunPieces(r.work), PieceResult::Done);
      EXPECT_EQ(r.Written(), UpTo(count)) << count << " pieces, parallel " << parallel;
      EXPECT_EQ(r.announced, UpTo(count));
      EXPECT_EQ(r.announcedElsewhere.load(), 0);
      EXPECT_EQ(r.writtenBeforeAnnounced.load(), 0);
      EXPECT_EQ(r.slotReused.load(), 0);
      EXPECT_EQ(r.overlaps.load(), 0);
    }
  }
}

// Without help, and for a single piece, the caller's thread does everything.
TEST(PiecePipeline, UnhelpedWorkAndASinglePieceStayOnTheCallersThread) {
  for (const std::int64_t count : {1, 2, 500}) {
    Recorder r(count, true);
    r.work.helped = count == 1;
    EXPECT_EQ(platform::RunPieces(r.work), PieceResult::Done);
    EXPECT_EQ(r.Written(), UpTo(count)) << count << " pieces";
    EXPECT_EQ(r.announced, UpTo(count));
    EXPECT_EQ(r.formattedElsewhere.load(), 0) << count << " pieces";
  }
}

// A failure stops the work where doing the pieces one by one would have:
// every piece before it written, none after.
TEST(PiecePipeline, StopsAtTheFirstFailureInPieceOrder) {
  struct Case {
    std::int64_t failFormatAt;
    std::int64_t failWriteAt;
    PieceResult result;
    std::int64_t writtenPieces;
  };
  const Case cases[] = {
      {0, -1, PieceResult::FormatFailed, 0},
      {37, -1, PieceResult::FormatFailed, 37},
      {-1, 0, PieceResult::WriteFailed, 0},
      {-1, 61, PieceResult::WriteFailed, 61},
      {50, 20, PieceResult::WriteFailed, 20},
      {20, 50, PieceResult::FormatFailed, 20},
  };
  for (const bool parallel : {true, false}) {
    for (const Case& c : cases) {
      Recorder r(100, parallel);
      r.failFormatAt = c.failFormatAt;
      r.failWriteAt = c.failWriteAt;
      EXPECT_EQ(platform::RunPieces(r.work), c.result);
      EXPECT_EQ(r.Written(), UpTo(c.writtenPieces)) << "format fails at " << c.failFormatAt << ", write at "
                                                     << c.failWriteAt << ", parallel " << parallel;
      EXPECT_EQ(r.announced, UpTo(c.writtenPieces));
    }
  }
}

// What an announcement throws (a progress report may) reaches the caller,
// with no later piece announced.
TEST(PiecePipeline, AnExceptionFromAnAnnouncementReachesTheCaller) {
  for (const std::int64_t throwAt : {0, 1, 2, 41, 99}) {
    Recorder r(100, true);
    r.throwAt = throwAt;
    EXPECT_THROW(platform::RunPieces(r.work), std::runtime_error);
    EXPECT_EQ(r.announced, UpTo(throwAt));
  }
}

}  // namespace
