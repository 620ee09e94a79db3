#include "waveform/row_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "platform/platform.h"

namespace {

// What a piece's text leaves for its last row beyond the typical ones: the
// most any row can take in every kind of trace file.
constexpr std::size_t kLastRowRoom = 8 << 10;

// Where each piece's rows lie: every chunk is cut into the same number of
// pieces, so that no piece crosses the end of a chunk (the last chunk's
// surplus pieces are empty).
struct PiecePlan {
  PiecePlan(const TraceRows& rows, std::int64_t count, std::int64_t chunk)
      : rowCount(count), chunkRows(chunk) {
    const auto typicalRow = static_cast<std::int64_t>(rows.ChunkBytes(1) - rows.ChunkBytes(0));
    const auto fitting = static_cast<std::int64_t>(kPieceTextBytes - kLastRowRoom) / std::max<std::int64_t>(typicalRow, 1);
    pieceRows = std::clamp<std::int64_t>(fitting, 1, chunkRows);
    piecesPerChunk = (chunkRows + pieceRows - 1) / pieceRows;
    const std::int64_t chunks = (rowCount + chunkRows - 1) / chunkRows;
    pieceCount = chunks * piecesPerChunk;
  }
  std::int64_t ChunkFirst(std::int64_t piece) const { return piece / piecesPerChunk * chunkRows; }
  std::int64_t ChunkEnd(std::int64_t piece) const { return std::min(ChunkFirst(piece) + chunkRows, rowCount); }
  std::int64_t First(std::int64_t piece) const {
    return std::min(ChunkFirst(piece) + piece % piecesPerChunk * pieceRows, ChunkEnd(piece));
  }
  std::int64_t End(std::int64_t piece) const { return std::min(First(piece) + pieceRows, ChunkEnd(piece)); }
  bool EndsChunk(std::int64_t piece) const { return piece % piecesPerChunk == piecesPerChunk - 1; }

  std::int64_t rowCount;
  std::int64_t chunkRows;
  std::int64_t pieceRows = 1;
  std::int64_t piecesPerChunk = 1;
  std::int64_t pieceCount = 0;
};

// The pieces' states, shared by the caller's thread (which writes, and
// formats when it has nothing to write) and a helper thread (which formats).
// A piece is claimed by one formatter, in order; it may be claimed only when
// the piece that used its text before has been written.
class Pipeline {
 public:
  Pipeline(TraceRows& rows, const PiecePlan& plan, PieceTexts& texts) : rows_(rows), plan_(plan), texts_(texts) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() { StopHelper(); }

  PipelineResult Run(const std::function<bool(const char*, std::size_t)>& write,
                     const std::function<void(std::int64_t)>& chunkWritten) {
    StartHelper();
    // With cells made as codes first occur, only one thread may format: the helper when there is one.
    const bool callerFormats = rows_.FormatsInParallel() || !helper_.joinable();
    std::unique_lock lock(mutex_);
    while (written_ < plan_.pieceCount) {
      if (formatted_ > written_) {
        lock.unlock();
        const RowText& text = texts_[written_];
        if (text.Size() != 0 && !write(text.Data(), text.Size())) return PipelineResult::WriteFailed;
        if (plan_.EndsChunk(written_)) chunkWritten(plan_.ChunkEnd(written_));
        lock.lock();
        ++written_;
        changed_.notify_all();
      } else if (written_ == failedPiece_) {
        return PipelineResult::OutOfMemory;
      } else if (callerFormats && CanClaim()) {
        FormatClaimed(lock);
      } else {
        changed_.wait(lock);
      }
    }
    return PipelineResult::Done;
  }

 private:
  bool CanClaim() const {
    return claimed_ < plan_.pieceCount && claimed_ < written_ + kPiecesInFlight && claimed_ < failedPiece_;
  }

  // Formats the next piece with the lock released; pieces finish in any
  // order, and `formatted_` counts those whose predecessors are all done.
  void FormatClaimed(std::unique_lock<std::mutex>& lock) {
    const std::int64_t piece = claimed_++;
    lock.unlock();
    bool ok = true;
    RowText& text = texts_[piece];
    text.Clear();
    try {
      rows_.Format(text, plan_.First(piece), plan_.End(piece));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    lock.lock();
    if (!ok) failedPiece_ = std::min(failedPiece_, piece);
    done_[static_cast<std::size_t>(piece % kPiecesInFlight)] = true;
    while (formatted_ < claimed_ && done_[static_cast<std::size_t>(formatted_ % kPiecesInFlight)] &&
           formatted_ < failedPiece_) {
      done_[static_cast<std::size_t>(formatted_ % kPiecesInFlight)] = false;
      ++formatted_;
    }
    changed_.notify_all();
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
      changed_.wait(lock, [this] { return stopping_ || CanClaim(); });
      if (stopping_) return;
      FormatClaimed(lock);
    }
  }
  void StopHelper() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (helper_.joinable()) helper_.join();
  }

  TraceRows& rows_;
  const PiecePlan& plan_;
  PieceTexts& texts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t claimed_ = 0;                   // pieces handed to a formatter
  std::int64_t formatted_ = 0;                 // pieces formatted, all of them before this one too
  std::int64_t written_ = 0;                   // pieces written
  std::int64_t failedPiece_ = INT64_MAX;       // the first piece whose text memory ran out
  std::array<bool, kPiecesInFlight> done_{};   // formatted, ahead of `formatted_`
  bool stopping_ = false;
  std::thread helper_;
};

}  // namespace

PieceTexts::~PieceTexts() { Release(); }

void PieceTexts::Release() {
  for (RowText& text : texts_) text.Borrow(nullptr, 0);
  if (buffer_ != nullptr) platform::FreeBuffer(buffer_, kPiecesInFlight * textBytes_);
  buffer_ = nullptr;
  textBytes_ = 0;
}

void PieceTexts::Prepare(std::size_t bytes) {
  if (buffer_ != nullptr && textBytes_ >= bytes) return;
  Release();
  buffer_ = static_cast<char*>(platform::AllocateBuffer(kPiecesInFlight * bytes));
  textBytes_ = bytes;
  for (std::size_t i = 0; i < texts_.size(); ++i) texts_[i].Borrow(buffer_ + i * bytes, bytes);
}

PipelineResult WriteRowsInPieces(TraceRows& rows, std::int64_t rowCount, std::int64_t chunkRows, PieceTexts& texts,
                                 const std::function<bool(const char*, std::size_t)>& write,
                                 const std::function<void(std::int64_t)>& chunkWritten) {
  if (rowCount <= 0) return PipelineResult::Done;
  const PiecePlan plan(rows, rowCount, chunkRows);
  try {
    // A short file's pieces need little room.
    texts.Prepare(std::min(kPieceTextBytes, rows.ChunkBytes(std::min(plan.pieceRows, rowCount))));
  } catch (const std::bad_alloc&) {
    return PipelineResult::OutOfMemory;
  }
  Pipeline pipeline(rows, plan, texts);
  return pipeline.Run(write, chunkWritten);
}
