// Work done in numbered pieces whose text must go out in order: while the
// caller's thread writes one piece, a helper thread formats the next ones;
// when there is nothing to write yet, the caller's thread formats too (when
// the work allows two pieces to be formatted at once). Piece p's text lives in
// slot p % kPiecesInFlight, which is formatted again only once the piece
// before in that slot has been written.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

inline constexpr int kPiecesInFlight = 4;

inline int PieceSlot(std::int64_t piece) { return static_cast<int>(piece % kPiecesInFlight); }

enum class PieceResult { Done, FormatFailed, WriteFailed };

struct PieceWork {
  std::int64_t count = 0;
  bool formatsInParallel = true;  // whether two pieces may be formatted at once
  // Formats piece p into its slot; false stops the work once the pieces
  // before p are written (FormatFailed).
  std::function<bool(std::int64_t piece)> format;
  // Writes piece p from its slot; false stops the work at once (WriteFailed).
  std::function<bool(std::int64_t piece)> write;
};

PieceResult RunPieces(const PieceWork& work);

}  // namespace platform
