/*
 * Turns a range of rows into text piece by piece and passes the text to a write callback.
 * PiecePlan fixes which rows each piece covers, PieceTexts lends the text buffers, and
 * platform::RunPieces drives the format, write and written steps. The buffers must be prepared
 * before the run starts, and they stay allocated afterwards for the next call.
 */
#include "waveform/row_pipeline.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/job_stop.h"
#include "platform/platform.h"

namespace {

// What a piece's text leaves for its last row beyond the typical ones: the
// most any row can take in every kind of trace file.
constexpr std::size_t kLastRowRoom = 8 << 10;

// Where each piece's rows lie: every chunk is cut into the same number of
// pieces, so that no piece crosses the end of a chunk (the last chunk's
// surplus pieces are empty).
struct PiecePlan {
  // Needs chunkRows of at least 1. With 250000 rows, chunks of 100000 and pieces of 30000, each
  // chunk has 4 pieces and the 3 chunks make 12; pieces 8 and 9 cover rows 200000 to 250000, while
  // 10 and 11 are empty.
  PiecePlan(const TraceRows& rows, std::int64_t count, std::int64_t chunk)
      : rowCount(count), chunkRows(chunk) {
    const auto typicalRow = static_cast<std::int64_t>(rows.TypicalRowBytes());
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
  // Goes by position, so an empty surplus piece can be the one that ends the last chunk.
  bool EndsChunk(std::int64_t piece) const { return piece % piecesPerChunk == piecesPerChunk - 1; }

  std::int64_t rowCount;
  std::int64_t chunkRows;
  std::int64_t pieceRows = 1;
  std::int64_t piecesPerChunk = 1;
  std::int64_t pieceCount = 0;
};

}  // namespace

PieceTexts::~PieceTexts() { Release(); }

void PieceTexts::Release() {
  // The texts let go of the memory before it is freed, so none keeps a dangling pointer.
  for (RowText& text : texts_) text.Borrow(nullptr, 0);
  if (buffer_ != nullptr) platform::FreeBuffer(buffer_, platform::kPiecesInFlight * textBytes_);
  buffer_ = nullptr;
  textBytes_ = 0;
}

void PieceTexts::Prepare(std::size_t bytes) {
  if (buffer_ != nullptr && textBytes_ >= bytes) return;
  // Freeing first avoids holding two buffers at once, and leaves a consistent empty state if the
  // allocation throws.
  Release();
  buffer_ = static_cast<char*>(platform::AllocateBuffer(platform::kPiecesInFlight * bytes));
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
  platform::PieceWork work;
  work.count = plan.pieceCount;
  work.formatsInParallel = rows.FormatsInParallel();
  work.format = [&](std::int64_t piece) {
    RowText& text = texts[piece];
    text.Clear();
    try {
      rows.Format(text, plan.First(piece), plan.End(piece));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  work.write = [&](std::int64_t piece) {
    const RowText& text = texts[piece];
    // An empty piece counts as written; returning false would report a write failure.
    return text.Size() == 0 || write(text.Data(), text.Size());
  };
  work.written = [&](std::int64_t piece) {
    // Reports the running total of rows, for example 100000, 200000, then 250000.
    if (plan.EndsChunk(piece)) chunkWritten(plan.ChunkEnd(piece));
  };
  work.stopRequested = JobStopRequested;
  switch (platform::RunPieces(work)) {
    case platform::PieceResult::Done: return PipelineResult::Done;
    case platform::PieceResult::WriteFailed: return PipelineResult::WriteFailed;
    case platform::PieceResult::Stopped: return PipelineResult::Stopped;
    // The format step returns false only for bad_alloc, hence the out-of-memory result.
    case platform::PieceResult::FormatFailed: break;
  }
  return PipelineResult::OutOfMemory;
}
