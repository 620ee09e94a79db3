// The csv format: one file per table, one header line, values in SI units
// as the shortest text that reads back as the same double, RFC 4180 lines.
#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>

#include "export/export_plan.h"
#include "export/output_file.h"
#include "job/job_stop.h"
#include "platform/piece_pipeline.h"
#include "text/number_text.h"

namespace exports {

namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
constexpr std::size_t kCellStride = 32;  // a shortest double takes at most 24 characters

// The texts of one channel's values by code, made as the codes appear: a
// channel's value depends on its code alone. Only the pages of codes that
// occur are ever touched.
struct CellTable {
  std::unique_ptr<char[]> text;
  std::vector<std::uint8_t> length;  // 0: not made yet
  explicit CellTable(std::size_t codes) : text(new char[codes * kCellStride]), length(codes) {}
};

std::uint64_t PartsOf(const ExportPlan& plan, const ExportTable& table) {
  const std::uint64_t limit = plan.settings.maxRows;
  return limit == 0 || table.time.count <= limit ? 1 : (table.time.count + limit - 1) / limit;
}

std::string PartName(const ExportPlan& plan, const ExportTable& table, std::uint64_t part) {
  std::string name = plan.baseName + "_" + table.tag;
  if (PartsOf(plan, table) > 1) {
    name += "_part";
    numtext::AppendInt(name, static_cast<std::int64_t>(part));
  }
  return name + ".csv";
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
    const std::string& name = plan.channelNames[table.group][c];
    line += delimiter;
    AppendField(line, channel.unit.empty() ? name : name + " (" + channel.unit + ")", delimiter);
  }
  return line + "\r\n";
}

// A row's text is at most this long: the shortest text of a double takes at
// most 24 characters ("-2.2250738585072014e-308"), then a separator or the
// line end. The buffers keep a number writer's whole room after their last row.
std::size_t RowBytes(const ExportTable& table) { return (table.channels.size() + 1) * 26; }

// Formats rows; its tables of cell texts fill as the codes appear.
class RowFormatter {
 public:
  RowFormatter(const ExportPlan& plan, const ExportTable& table) : plan_(plan) {
    const capture::GroupInfo& group = plan.info.groups[table.group];
    for (std::size_t c : table.channels) {
      // 16-bit codes centre at 32768, 8-bit ones at 128 or below.
      codes_.push_back(group.channels[c].centreCode > 255 ? 65536 : 256);
      cells_.emplace_back(nullptr);
    }
  }

  // Row i of the piece at `out`; returns its end.
  char* Row(char* out, const capture::SamplePiece& piece, std::size_t i, std::span<const double> times) {
    out = numtext::WriteShortest(out, times[i], plan_.settings.decimalMark);
    for (std::size_t k = 0; k < piece.columns.size(); ++k) {
      *out++ = plan_.settings.delimiter;
      out = Cell(out, piece.columns[k], k, i);
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
  }

 private:
  char* Cell(char* out, const capture::ChannelColumn& column, std::size_t k, std::size_t i) {
    const double value = column.values[i];
    if (std::isnan(value)) return out;  // past a channel's own record: no value
    if (!column.levels.empty()) {
      *out = static_cast<char>('0' + column.levels[i]);
      return out + 1;
    }
    if (column.codes.empty()) return numtext::WriteShortest(out, value, plan_.settings.decimalMark);
    if (!cells_[k]) cells_[k] = std::make_unique<CellTable>(codes_[k]);
    CellTable& cells = *cells_[k];
    const std::uint16_t code = column.codes[i];
    char* cell = cells.text.get() + std::size_t{code} * kCellStride;
    if (cells.length[code] == 0) {
      char* end = numtext::WriteShortest(scratch_, value, plan_.settings.decimalMark);
      cells.length[code] = static_cast<std::uint8_t>(end - scratch_);
      std::copy(scratch_, end, cell);
    }
    std::memcpy(out, cell, cells.length[code]);
    return out + cells.length[code];
  }

  const ExportPlan& plan_;
  std::vector<std::unique_ptr<CellTable>> cells_;
  std::vector<std::size_t> codes_;  // each channel's count of possible codes
  char scratch_[numtext::kMaxNumberChars] = {};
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
  bool Commit(std::string& message) { return file_->Commit(plan_.settings.overwrite) || Failed(message); }
  std::uint64_t Part() const { return part_; }

 private:
  bool Failed(std::string& message) {
    message = "cannot write " + file_->FinalPath();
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
      out = formatter.Row(out, piece, i, times);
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
  for (int s = 0; s < platform::kPiecesInFlight; ++s) {
    slots.push_back({RowFormatter(plan, table), std::unique_ptr<char[]>(new char[kPieceRows * RowBytes(table) + numtext::kMaxNumberChars])});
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
                             for (std::size_t i = first; i < first + count; ++i) out = slot.formatter.Row(out, part, i, times);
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
