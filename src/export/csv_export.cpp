// The csv format: one file per table, one header line, values in SI units,
// RFC 4180 lines. Numbers are written as far as the capture knows them: a
// time as the shortest number within a thousandth of the sample interval,
// a coded value within a thousandth of its code's step, a measurement log's
// value as the shortest text of its single-precision number.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <algorithm>
#include <memory>

#include "export/export_plan.h"
#include "export/output_file.h"
#include "platform/output_names.h"
#include "base/job_stop.h"
#include "platform/piece_pipeline.h"
#include "text/number_text.h"
#include "text/time_column.h"

namespace exports {

namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// A cell of a coded channel: the delimiter, then the value's text; its length
// in the last byte (0: not made yet). Rows copy whole cells and move on by
// the length.
struct Cell {
  char text[31];
  std::uint8_t length;
};
static_assert(sizeof(Cell) == 32);

// The cells of one channel by code, made as the codes appear: a channel's
// value depends on its code alone. A table of many rows holds a cell for
// every possible code (16 bits) in zeroed memory from calloc, so that only
// the pages of codes that occur are ever touched; one of fewer rows than
// kHashedRows holds room for twice as many codes as it has rows, found by the
// code, so that a short capture neither clears nor faults in 65536 cells.
struct CellTable {
  static constexpr std::size_t kCodes = 65536;
  static constexpr std::uint64_t kHashedRows = 8192;
  struct Free {
    void operator()(void* memory) const { std::free(memory); }
  };
  std::unique_ptr<Cell[], Free> cells;
  std::unique_ptr<std::uint32_t[], Free> codes;  // hashed: a slot's code plus one, 0 while free
  unsigned shift = 0;
  unsigned mask = 0;
  std::size_t used = 0;
  Cell spare{};  // a code past the promised ones: made again each time

  explicit CellTable(std::uint64_t rows) {
    std::size_t slots = kCodes;
    if (rows < kHashedRows) {
      unsigned bits = 4;
      while ((std::uint64_t{1} << bits) < 2 * rows) ++bits;
      slots = std::size_t{1} << bits;
      shift = 32 - bits;
      mask = static_cast<unsigned>(slots - 1);
      codes.reset(static_cast<std::uint32_t*>(std::calloc(slots, sizeof(std::uint32_t))));
      if (!codes) throw std::bad_alloc();
    }
    cells.reset(static_cast<Cell*>(std::calloc(slots, sizeof(Cell))));
    if (!cells) throw std::bad_alloc();
  }
  // The table indexed by the code itself; null for a hashed one.
  Cell* Direct() const { return codes ? nullptr : cells.get(); }
  // The cell of `code` in a hashed table; length 0 when it is still to be made.
  Cell& Hashed(unsigned code) {
    for (unsigned slot = (code * 0x9E3779B1u) >> shift;; slot = (slot + 1) & mask) {
      std::uint32_t& held = codes[slot];
      if (held == code + 1) return cells[slot];
      if (held != 0) continue;
      if (2 * (used + 1) > mask + 1) break;
      held = code + 1;
      ++used;
      return cells[slot];
    }
    spare.length = 0;
    return spare;
  }
};

std::uint64_t PartsOf(const ExportPlan& plan, const ExportTable& table) {
  const std::uint64_t limit = plan.settings.maxRows;
  return limit == 0 || table.time.count <= limit ? 1 : (table.time.count + limit - 1) / limit;
}

std::string PartName(const ExportPlan& plan, const ExportTable& table, std::uint64_t part) {
  if (PartsOf(plan, table) > 1) return names::PartFileName(plan.baseName, table.tag, part, "csv");
  return names::TableFileName(plan.baseName, table.tag, "csv");
}

// A header field, quoted when it holds the delimiter, a quote or a line end.
void AppendField(std::string& line, const std::string& field, char delimiter) {
  if (field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string::npos) {
    line += field;
    return;
  }
  line += '"';
  for (char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::string HeaderLine(const ExportPlan& plan, const ExportTable& table) {
  const char delimiter = plan.settings.delimiter;
  std::string line = "Time (s)";
  for (std::size_t c : table.channels) {
    const capture::ChannelInfo& channel = plan.info.groups[table.group].channels[c];
    const std::string& name = channel.uniqueName;
    line += delimiter;
    AppendField(line, channel.unit.empty() ? name : name + " (" + channel.unit + ")", delimiter);
  }
  return line + "\r\n";
}

// A row's text is at most this long: the shortest text of a double takes at
// most 24 characters ("-2.2250738585072014e-308"), then a separator or the
// line end. The buffers keep a number writer's whole room after their last row.
std::size_t RowBytes(const ExportTable& table) { return (table.channels.size() + 1) * 26; }

// How a channel's values are written.
struct ValueStyle {
  double tolerance = 0;  // a thousandth of the code's step (0: the double's shortest text)
  bool single = false;   // stored as 32-bit floats
};

ValueStyle StyleOf(const capture::ChannelInfo& channel) {
  return {std::isfinite(channel.codeStep) ? std::fabs(channel.codeStep) / 1000 : 0.0, channel.singlePrecision};
}

// Formats the rows of one table; its tables of cell texts fill as the codes appear.
class RowFormatter {
 public:
  RowFormatter(const ExportPlan& plan, const ExportTable& table)
      : delimiter_(plan.settings.delimiter), decimalMark_(plan.settings.decimalMark),
        time_(TableInterval(plan, table), plan.settings.decimalMark), rows_(table.time.count) {
    for (std::size_t c : table.channels) styles_.push_back(StyleOf(plan.info.groups[table.group].channels[c]));
  }

  // Rows [first, first + count) of the piece at `out`; returns their end.
  char* Rows(char* out, const capture::SamplePiece& piece, std::size_t first, std::size_t count,
             std::span<const double> times) {
    if (tables_.size() < piece.columns.size()) tables_.resize(piece.columns.size());
    columns_.clear();
    for (std::size_t k = 0; k < piece.columns.size(); ++k) {
      const capture::ChannelColumn& column = piece.columns[k];
      if (!column.codes.empty() && !tables_[k]) tables_[k] = std::make_unique<CellTable>(rows_);
      CellTable* table = column.codes.empty() ? nullptr : tables_[k].get();
      columns_.push_back({column.values.data(), column.codes.empty() ? nullptr : column.codes.data(),
                          column.levels.empty() ? nullptr : column.levels.data(),
                          table != nullptr ? table->Direct() : nullptr,
                          table != nullptr && table->Direct() == nullptr ? table : nullptr, styles_[k]});
    }
    if (columns_.size() <= kLocalColumns) {
      // The columns in local variables, which the rows' text cannot overwrite:
      // they stay in registers or are read once per cell.
      Column local[kLocalColumns];
      std::copy(columns_.begin(), columns_.end(), local);
      return PutRows(out, std::span<const Column>(local, columns_.size()), first, count, times);
    }
    return PutRows(out, columns_, first, count, times);
  }

 private:
  static constexpr std::size_t kLocalColumns = 8;
  // A column of the piece: coded (values, codes, and cells or a hashed
  // table), digital (levels) or plain (values).
  struct Column {
    const double* values = nullptr;
    const std::uint16_t* codes = nullptr;
    const std::uint8_t* levels = nullptr;
    Cell* cells = nullptr;
    CellTable* hashed = nullptr;
    ValueStyle style;
  };

  char* PutRows(char* out, std::span<const Column> columns, std::size_t first, std::size_t count,
                std::span<const double> times) {
    const double* time = times.data();
    for (std::size_t i = first; i < first + count; ++i) {
      out = time_.Put(out, time[i]);
      for (const Column& column : columns) out = PutCell(out, column, i);
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
    }
    return out;
  }


  char* PutCell(char* out, const Column& column, std::size_t i) {
    if (column.levels != nullptr) {
      out[0] = delimiter_;
      out[1] = static_cast<char>('0' + column.levels[i]);
      return out + 2;
    }
    const double value = column.values[i];
    *out = delimiter_;
    if (std::isnan(value)) return out + 1;  // past a channel's own record: no value
    if (column.cells == nullptr && column.hashed == nullptr) return WriteValue(out + 1, value, column.style);
    Cell& cell = column.cells != nullptr ? column.cells[column.codes[i]] : column.hashed->Hashed(column.codes[i]);
    if (cell.length == 0) Make(cell, value, column.style);
    std::memcpy(out, &cell, sizeof cell);
    return out + cell.length;
  }

  char* WriteValue(char* out, double value, ValueStyle style) const {
    if (style.single) return numtext::WriteShortestFloat(out, static_cast<float>(value), decimalMark_);
    return numtext::WriteShortestWithin(out, value, style.tolerance, decimalMark_);
  }

  void Make(Cell& cell, double value, ValueStyle style) {
    scratch_[0] = delimiter_;
    char* end = WriteValue(scratch_ + 1, value, style);
    cell.length = static_cast<std::uint8_t>(end - scratch_);
    std::memcpy(cell.text, scratch_, cell.length);
  }

  char delimiter_;
  char decimalMark_;
  numtext::IntervalTimeColumn time_;
  std::uint64_t rows_;
  std::vector<ValueStyle> styles_;                  // by column
  std::vector<std::unique_ptr<CellTable>> tables_;  // by column
  std::vector<Column> columns_;
  char scratch_[1 + numtext::kMaxNumberChars] = {};
};

// The parts of one table: each opened with the header line, committed when whole.
class PartFiles {
 public:
  PartFiles(const ExportPlan& plan, const ExportTable& table)
      : plan_(plan), table_(table), header_(HeaderLine(plan, table)) {}

  bool Open(std::uint64_t part, std::string& message) {
    part_ = part;
    file_ = std::make_unique<OutputFile>(plan_.folder, PartName(plan_, table_, part));
    if (!file_->Open() || !file_->Write(header_)) return Failed(message);
    return true;
  }
  bool Write(const char* text, std::size_t size, std::string& message) {
    return file_->Write(text, size) || Failed(message);
  }
  bool Commit(std::string& message) { return plan_.outputs->Add(*file_, message); }
  std::uint64_t Part() const { return part_; }

 private:
  bool Failed(std::string& message) {
    message = file_->FailureText();
    return false;
  }

  const ExportPlan& plan_;
  const ExportTable& table_;
  std::string header_;
  std::unique_ptr<OutputFile> file_;
  std::uint64_t part_ = 0;
};

// A table whose rows come in one walk over the capture (a sample log's
// frames): formatted and written on the job's thread.
ResultCode WriteRowsInOrder(const ExportPlan& plan, const ExportTable& table, Progress& progress,
                            std::string& message) {
  PartFiles parts(plan, table);
  RowFormatter formatter(plan, table);
  const std::unique_ptr<char[]> text(new char[kFlushBytes + RowBytes(table) + numtext::kMaxNumberChars]);
  char* out = text.get();
  std::uint64_t rowsInPart = 0;
  bool failed = !parts.Open(1, message);
  const auto flush = [&] {
    failed = failed || !parts.Write(text.get(), static_cast<std::size_t>(out - text.get()), message);
    out = text.get();
    return !failed;
  };
  const ResultCode code = StreamRows(plan, table.group, table.channels, table.time,
                                     [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows,
                                         std::span<const double> times) {
    for (std::size_t i = first; i < first + rows && !failed; ++i) {
      if (plan.settings.maxRows != 0 && rowsInPart == plan.settings.maxRows) {
        failed = !flush() || !parts.Commit(message) || !parts.Open(parts.Part() + 1, message);
        rowsInPart = 0;
      }
      out = formatter.Rows(out, piece, i, 1, times);
      ++rowsInPart;
      if (out >= text.get() + kFlushBytes) flush();
    }
    progress.Add(rows);
    return !failed;
  });
  if (code != RC_OK) return code;
  return !failed && flush() && parts.Commit(message) ? RC_OK : RC_WRITE_FAILED;
}

// Rows of a part, formatted at once.
struct RowPiece {
  std::uint64_t first = 0;
  std::size_t rows = 0;
  std::uint64_t part = 1;
};

constexpr std::size_t kPieceRows = 16384;

std::vector<RowPiece> RowPieces(const ExportPlan& plan, const ExportTable& table) {
  std::vector<RowPiece> pieces;
  const std::uint64_t limit = plan.settings.maxRows == 0 ? table.time.count : plan.settings.maxRows;
  for (std::uint64_t row = table.time.rows.first, inPart = 0, part = 1; row < table.time.rows.last;) {
    if (inPart == limit) {
      inPart = 0;
      ++part;
    }
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>({kPieceRows, table.time.rows.last - row, limit - inPart}));
    pieces.push_back({row, rows, part});
    row += rows;
    inPart += rows;
  }
  return pieces;
}

// A table of uniformly timed rows: pieces of rows read from the capture
// model and formatted on two threads, written in order
// (platform/piece_pipeline.h). Each slot has its own text and cell tables.
ResultCode WriteRowsInPieces(const ExportPlan& plan, const ExportTable& table, Progress& progress,
                             std::string& message) {
  struct Slot {
    RowFormatter formatter;
    std::unique_ptr<char[]> text;
    std::size_t size = 0;
    ResultCode code = RC_OK;
  };
  const std::vector<RowPiece> pieces = RowPieces(plan, table);
  std::vector<Slot> slots;
  // Room for the longest piece: a short table's rows, at most kPieceRows.
  const auto pieceRows = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceRows, table.time.count));
  for (int s = 0; s < platform::kPiecesInFlight; ++s) {
    slots.push_back({RowFormatter(plan, table),
                     std::unique_ptr<char[]>(new char[pieceRows * RowBytes(table) + numtext::kMaxNumberChars])});
  }
  PartFiles parts(plan, table);
  if (!parts.Open(1, message)) return RC_WRITE_FAILED;
  platform::PieceWork work;
  work.count = static_cast<std::int64_t>(pieces.size());
  work.format = [&](std::int64_t p) {
    Slot& slot = slots[static_cast<std::size_t>(platform::PieceSlot(p))];
    const RowPiece& piece = pieces[static_cast<std::size_t>(p)];
    TimeBase rows = table.time;
    rows.rows = {piece.first, piece.first + piece.rows};
    char* out = slot.text.get();
    slot.code = StreamRows(plan, table.group, table.channels, rows,
                           [&](const capture::SamplePiece& part, std::size_t first, std::size_t count,
                               std::span<const double> times) {
                             out = slot.formatter.Rows(out, part, first, count, times);
                             return true;
                           });
    slot.size = static_cast<std::size_t>(out - slot.text.get());
    return slot.code == RC_OK;
  };
  work.write = [&](std::int64_t p) {
    const Slot& slot = slots[static_cast<std::size_t>(platform::PieceSlot(p))];
    const RowPiece& piece = pieces[static_cast<std::size_t>(p)];
    if (piece.part != parts.Part() && (!parts.Commit(message) || !parts.Open(piece.part, message))) return false;
    return parts.Write(slot.text.get(), slot.size, message);
  };
  work.written = [&](std::int64_t p) { progress.Add(pieces[static_cast<std::size_t>(p)].rows); };
  work.stopRequested = JobStopRequested;
  switch (platform::RunPieces(work)) {
    case platform::PieceResult::Done: break;
    case platform::PieceResult::WriteFailed: return RC_WRITE_FAILED;
    case platform::PieceResult::Stopped: return RC_STOPPED;
    case platform::PieceResult::FormatFailed:
      for (const Slot& slot : slots) {
        if (slot.code != RC_OK) return slot.code;
      }
      return RC_READ_FAILED;
  }
  return parts.Commit(message) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace

std::vector<std::string> CsvFileNames(const ExportPlan& plan) {
  std::vector<std::string> names;
  for (const ExportTable& table : plan.tables) {
    for (std::uint64_t part = 1; part <= PartsOf(plan, table); ++part) names.push_back(PartName(plan, table, part));
  }
  return names;
}

ResultCode WriteCsvFiles(const ExportPlan& plan, Progress& progress, std::string& message) {
  for (const ExportTable& table : plan.tables) {
    // A sample log's rows are found by walking its frames from the first: one walk for the whole table.
    const bool inOrder = !plan.info.groups[table.group].uniformTimes;
    const ResultCode code = inOrder ? WriteRowsInOrder(plan, table, progress, message)
                                    : WriteRowsInPieces(plan, table, progress, message);
    if (code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace exports
