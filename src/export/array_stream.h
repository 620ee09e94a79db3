// The arrays of the binary formats (npz, MAT), streamed one at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "export/export_plan.h"

namespace exports {

// Calls `take` with consecutive runs of the array's values: doubles (times,
// volts), or for digital lines bytes of 0 or 1 (`levels`, then `values` is empty).
using ArrayConsumer = std::function<bool(std::span<const double> values, std::span<const std::uint8_t> levels)>;
ResultCode StreamArray(const ExportPlan& plan, const ExportArray& array, Progress& progress, const ArrayConsumer& take);

// The bytes of a piece: a uniformly timed array's pieces hold this many
// bytes each but the last (whole rows), a sample log's at least this many.
inline constexpr std::size_t kArrayPieceBytes = std::size_t{1} << 20;

// Bytes per element: 8 for doubles, 1 for digital lines.
inline std::uint64_t ElementBytes(const ExportArray& array) { return array.isLevels ? 1 : 8; }

// A run of an array's bytes as it is written, and what a writer makes of it
// on the thread that filled it (a check sum, a compressed form).
struct ArrayPiece {
  std::vector<std::uint8_t> bytes;    // the array's bytes, as the memory holds them
  std::vector<std::uint8_t> made;     // what `make` gives for them, if anything
  std::uint32_t check = 0;            // a check sum `make` computes
  std::size_t slot = 0;               // which of the room's pieces this is (0 or 1)
};

// Streams the array's bytes in pieces of about kArrayPieceBytes: `make` runs on the
// thread that filled the piece, `write` in the array's order. A uniformly
// timed group's pieces are read and made on two threads
// (platform/piece_pipeline.h), the other rows (a sample log's, found by
// walking its frames) in one walk on the job's thread.
// `pieces` is the room the pieces are made in, kept by the writer from one
// array to the next.
using PieceMaker = std::function<bool(ArrayPiece& piece)>;
using PieceWriter = std::function<bool(const ArrayPiece& piece)>;
struct ArrayPieces {
  std::vector<ArrayPiece> slots;
  ResultCode codes[2] = {RC_OK, RC_OK};
};
ResultCode StreamArrayPieces(const ExportPlan& plan, const ExportArray& array, Progress& progress,
                             ArrayPieces& pieces, const PieceMaker& make, const PieceWriter& write);

}  // namespace exports
