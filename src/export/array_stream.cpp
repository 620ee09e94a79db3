/*
 * Feeds the elements of one array (times, sample values or levels) to a consumer, either as spans
 * or gathered into byte pieces that are made and then written. With uniform times the pieces are
 * cut by row number alone, so RunPieces can have each one formatted by itself in its slot;
 * otherwise a single walk fills them in order. The result codes tell a failed read, a failed write
 * and a stop apart.
 */
#include "export/array_stream.h"

#include <algorithm>

#include "export/byte_text.h"
#include "base/job_stop.h"
#include "platform/piece_pipeline.h"

namespace exports {

namespace {

// What an array's walk needs of the capture model.
capture::SampleParts ArrayParts(const ExportArray& array) {
  return array.isTime ? capture::SampleParts::Times : capture::SampleParts::Values;
}

}  // namespace

ResultCode StreamArray(const ExportPlan& plan, const ExportArray& array, Progress& progress, const ArrayConsumer& take) {
  return StreamRows(plan, array.group, {array.channel}, array.time,
                    [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows,
                        std::span<const double> times) {
                      const capture::ChannelColumn& column = piece.columns.front();
                      progress.Add(rows);
                      // Times and values travel in the first span, levels in the second; the other
                      // one stays empty, which is how Append tells them apart.
                      if (array.isTime) return take(times.subspan(first, rows), {});
                      if (array.isLevels) return take({}, column.levels.subspan(first, rows));
                      return take(column.values.subspan(first, rows), {});
                    },
                    ArrayParts(array));
}

namespace {

void Append(ArrayPiece& piece, std::span<const double> values, std::span<const std::uint8_t> levels) {
  // Doubles are copied as their raw bytes, in the machine's own byte order.
  const auto* bytes = values.empty() ? levels.data() : reinterpret_cast<const std::uint8_t*>(values.data());
  piece.bytes.insert(piece.bytes.end(), bytes, bytes + (values.empty() ? levels.size() : values.size_bytes()));
}

// A sample log's array: one walk over its frames, its pieces made and
// written on the job's thread as they fill.
ResultCode StreamArrayInOrder(const ExportPlan& plan, const ExportArray& array, Progress& progress,
                              ArrayPiece& piece, const PieceMaker& make, const PieceWriter& write) {
  piece.bytes.clear();
  const auto flush = [&] {
    const bool done = make(piece) && write(piece);
    piece.bytes.clear();
    return done;
  };
  bool written = true;
  const ResultCode code = StreamArray(plan, array, progress, [&](std::span<const double> values,
                                                                 std::span<const std::uint8_t> levels) {
    Append(piece, values, levels);
    // Flushed once the size reaches kArrayPieceBytes, so a piece can run past it by part of a
    // span. A failed flush is returned as false to the walk.
    written = piece.bytes.size() < kArrayPieceBytes || flush();
    return written;
  });
  if (code != RC_OK) return code;
  // The last, part-filled piece goes out here; an empty one does not, so an array without rows
  // writes nothing. `written` is checked apart from `code`, so a refused piece counts as a write
  // failure even when the walk itself returned RC_OK.
  return written && (piece.bytes.empty() || flush()) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace

ResultCode StreamArrayPieces(const ExportPlan& plan, const ExportArray& array, Progress& progress,
                             ArrayPieces& pieces, const PieceMaker& make, const PieceWriter& write) {
  pieces.slots.resize(platform::kPiecesInFlight);
  // Room for a piece, or for the whole of a shorter array.
  const std::uint64_t arrayBytes = array.time.count * ElementBytes(array);
  for (std::size_t s = 0; s < pieces.slots.size(); ++s) {
    pieces.slots[s].bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(kArrayPieceBytes, arrayBytes)));
    pieces.slots[s].slot = s;
  }
  // The single walk needs one slot only.
  if (!plan.info.groups[array.group].uniformTimes) {
    return StreamArrayInOrder(plan, array, progress, pieces.slots.front(), make, write);
  }
  const std::uint64_t rowsPerPiece = kArrayPieceBytes / ElementBytes(array);
  const capture::RowRange rows = array.time.rows;
  const std::uint64_t count = array.time.count;
  if (count == 0) return RC_OK;
  platform::PieceWork work;
  // Rounded up: 10 rows at 4 per piece make 3 pieces, the last with 2 rows.
  work.count = static_cast<std::int64_t>((count + rowsPerPiece - 1) / rowsPerPiece);
  const auto rowsOf = [&](std::int64_t p) {
    // The end is exclusive and cut to the array: if those 10 rows start at row 100, piece 2 runs
    // from 108 to 110, not to 112.
    const std::uint64_t first = rows.first + static_cast<std::uint64_t>(p) * rowsPerPiece;
    return capture::RowRange{first, std::min(first + rowsPerPiece, rows.first + count)};
  };
  // A code left by an earlier array would otherwise be reported as this one's failure below.
  for (ResultCode& code : pieces.codes) code = RC_OK;
  work.format = [&](std::int64_t p) {
    const auto s = static_cast<std::size_t>(platform::PieceSlot(p));
    // Each piece writes only to its own slot's bytes and code, so pieces in flight do not disturb
    // each other.
    ArrayPiece& slot = pieces.slots[s];
    slot.bytes.clear();
    // A copy, because the other pieces read the array's own time base.
    TimeBase base = array.time;
    base.rows = rowsOf(p);
    pieces.codes[s] = StreamRows(plan, array.group, {array.channel}, base,
                                 [&](const capture::SamplePiece& piece, std::size_t first, std::size_t n,
                                     std::span<const double> times) {
                                   const capture::ChannelColumn& column = piece.columns.front();
                                   if (array.isTime) Append(slot, times.subspan(first, n), {});
                                   else if (array.isLevels) Append(slot, {}, column.levels.subspan(first, n));
                                   else Append(slot, column.values.subspan(first, n), {});
                                   return true;
                                 },
                                 ArrayParts(array));
    return pieces.codes[s] == RC_OK && make(slot);
  };
  work.write = [&](std::int64_t p) { return write(pieces.slots[static_cast<std::size_t>(platform::PieceSlot(p))]); };
  work.written = [&](std::int64_t p) {
    const capture::RowRange done = rowsOf(p);
    // Counted here from the piece's row range and not in `format`, which only prepares the bytes.
    progress.Add(done.last - done.first);
  };
  work.stopRequested = JobStopRequested;
  switch (platform::RunPieces(work)) {
    case platform::PieceResult::Done: return RC_OK;
    case platform::PieceResult::WriteFailed: return RC_WRITE_FAILED;
    case platform::PieceResult::Stopped: return RC_STOPPED;
    case platform::PieceResult::FormatFailed:
      // Formatting fails either in the read, which leaves its code in the slot, or in `make`,
      // which leaves RC_OK there and is reported as a write failure.
      for (const ResultCode code : pieces.codes) {
        if (code != RC_OK) return code;
      }
      return RC_WRITE_FAILED;
  }
  return RC_OK;
}

std::u32string CodePoints(const std::string& utf8) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    // The lead byte gives its low bits and each continuation byte adds six: C3 A9 starts as 3 and
    // becomes (3 << 6) | 0x29 = 0xE9.
    char32_t point = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu : lead;
    bool valid = lead < 0x80 || extra > 0;
    for (int k = 1; valid && k <= extra; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      valid = at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0u) == 0x80u;
      if (valid) point = (point << 6) | (static_cast<unsigned char>(utf8[at]) & 0x3Fu);
    }
    // For a broken sequence only the lead byte is taken, as a code point of its own value, and
    // decoding resumes at the next byte. A lone E9 at the end gives U+00E9, and the bytes after a
    // broken lead are not lost.
    if (!valid) {
      points += static_cast<char32_t>(lead);
      ++i;
      continue;
    }
    points += point;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return points;
}

}  // namespace exports
