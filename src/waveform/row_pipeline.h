// The rows of one trace file, formatted in pieces on two threads and written
// in order (platform::RunPieces). Pieces are small enough to be written while
// their text is still in the processor's cache, and a few of them are all the
// text memory a file needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/piece_pipeline.h"
#include "waveform/row_text.h"
#include "waveform/trace_rows.h"

// The most text room of a piece: a megabyte, which the cache holds.
inline constexpr std::size_t kPieceTextBytes = std::size_t{1024} << 10;

// The texts of the pieces in flight, reused by every file of a conversion:
// spans of one buffer, as large as the largest pieces of the files so far.
class PieceTexts {
 public:
  PieceTexts() = default;
  PieceTexts(const PieceTexts&) = delete;
  PieceTexts& operator=(const PieceTexts&) = delete;
  ~PieceTexts();
  // Gives every text room for `bytes` (at most kPieceTextBytes); throws
  // std::bad_alloc when the buffer cannot be had.
  void Prepare(std::size_t bytes);
  RowText& operator[](std::int64_t piece) { return texts_[static_cast<std::size_t>(platform::PieceSlot(piece))]; }

 private:
  void Release();

  char* buffer_ = nullptr;
  std::size_t textBytes_ = 0;  // of each text in the buffer
  std::array<RowText, platform::kPiecesInFlight> texts_;
};

enum class PipelineResult { Done, WriteFailed, OutOfMemory, Stopped };

// Formats rows [0, rowCount) of `rows` and hands their text to `write` in
// order, chunk by chunk (chunks of `chunkRows` rows, each in pieces), on
// either thread, calling `chunkWritten(end)` on the caller's thread after the
// last piece of the chunk that ends at row `end` is written. Stops at the
// first write that fails (WriteFailed), at text memory that cannot be had
// (OutOfMemory), or before the next write once the job is asked to stop
// (Stopped; the file then ends on a whole row).
PipelineResult WriteRowsInPieces(TraceRows& rows, std::int64_t rowCount, std::int64_t chunkRows, PieceTexts& texts,
                                 const std::function<bool(const char* data, std::size_t size)>& write,
                                 const std::function<void(std::int64_t end)>& chunkWritten);
