// Work done in numbered pieces whose text must go out in order, on two
// threads that do the same: claim the next piece, format it, then write it
// when the pieces before it are written. One thread writes a piece while the
// other formats the next, and each writes text that is still in its own
// processor's cache (text that another processor has just written is dear to
// copy). What must follow a write on the job's own thread is announced on the
// caller's thread. Piece p's text lives in slot p % kPiecesInFlight, which is
// formatted again only once the piece before in that slot has been written.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

inline constexpr int kPiecesInFlight = 2;

inline int PieceSlot(std::int64_t piece) { return static_cast<int>(piece % kPiecesInFlight); }

enum class PieceResult { Done, FormatFailed, WriteFailed, Stopped };

struct PieceWork {
  std::int64_t count = 0;
  // Whether two pieces may be formatted at once; otherwise piece p is
  // formatted only after piece p - 1 (their writes still overlap).
  bool formatsInParallel = true;
  // Whether a helper thread takes pieces too: small pieces it would only
  // hand back and forth, so the caller's thread then does every piece.
  bool helped = true;
  // Formats piece p into its slot; false stops the work once the pieces
  // before p are written (FormatFailed).
  std::function<bool(std::int64_t piece)> format;
  // Writes piece p from its slot; false stops the work at once (WriteFailed).
  // Called on either thread, in the pieces' order, never two at once.
  std::function<bool(std::int64_t piece)> write;
  // When set, called on the caller's thread for every written piece, in
  // order, after piece p is written and before any later piece is (progress
  // is reported from there, on the job's own thread, at the same writes).
  std::function<void(std::int64_t piece)> written;
  // When set and true before a piece's write, the work stops there (Stopped):
  // what is written stays, nothing more is.
  bool (*stopRequested)() = nullptr;
};

PieceResult RunPieces(const PieceWork& work);

}  // namespace platform
