// The csv format: one file per table, one header line, values in SI units
// as the shortest text that reads back as the same double, RFC 4180 lines.
#include <cmath>
#include <cstring>
#include <memory>

#include "export/export_plan.h"
#include "export/output_file.h"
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

class CsvTableWriter {
 public:
  CsvTableWriter(const ExportPlan& plan, const ExportTable& table, Progress& progress)
      : plan_(plan), table_(table), progress_(progress), header_(HeaderLine(plan, table)) {
    const capture::GroupInfo& group = plan.info.groups[table.group];
    for (std::size_t c : table.channels) {
      // 16-bit codes centre at 32768, 8-bit ones at 128 or below.
      codes_.push_back(group.channels[c].centreCode > 255 ? 65536 : 256);
      cells_.emplace_back(nullptr);
    }
    rowRoom_ = numtext::kMaxNumberChars * (table.channels.size() + 1) + 2;  // each number may use its writer's whole room
    text_.reset(new char[kFlushBytes + rowRoom_]);
  }

  ResultCode Write(std::string& message) {
    if (!OpenPart(1, message)) return RC_WRITE_FAILED;
    const ResultCode code = StreamRows(plan_, table_.group, table_.channels, table_.time,
                                       [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows,
                                           std::span<const double> times) {
                                         return PutRows(piece, first, rows, times, message);
                                       });
    if (code != RC_OK) return code;
    if (failed_ || !FinishPart(message)) return RC_WRITE_FAILED;
    return RC_OK;
  }

 private:
  bool OpenPart(std::uint64_t part, std::string& message) {
    part_ = part;
    rowsInPart_ = 0;
    file_ = std::make_unique<OutputFile>(plan_.folder, PartName(plan_, table_, part));
    end_ = text_.get();
    if (!file_->Open()) {
      message = "cannot create a file beside " + file_->FinalPath();
      return false;
    }
    return file_->Write(header_);
  }

  bool Flush() {
    const bool written = file_->Write(text_.get(), static_cast<std::size_t>(end_ - text_.get()));
    end_ = text_.get();
    return written;
  }

  bool FinishPart(std::string& message) {
    if (!Flush() || !file_->Commit(plan_.settings.overwrite)) {
      message = "cannot write " + file_->FinalPath();
      return false;
    }
    return true;
  }

  // The text of column k's value in row i at `out`; returns its end.
  char* PutCell(char* out, const capture::ChannelColumn& column, std::size_t k, std::size_t i) {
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
    std::memcpy(out, cell, kCellStride);  // a whole slot: the next cell overwrites the rest
    return out + cells.length[code];
  }

  bool PutRows(const capture::SamplePiece& piece, std::size_t first, std::size_t rows, std::span<const double> times,
               std::string& message) {
    const char delimiter = plan_.settings.delimiter;
    const std::uint64_t limit = plan_.settings.maxRows;
    const char* full = text_.get() + kFlushBytes;
    char* out = end_;
    for (std::size_t i = first; i < first + rows; ++i) {
      if (limit != 0 && rowsInPart_ == limit) {
        end_ = out;
        if (!FinishPart(message) || !OpenPart(part_ + 1, message)) return !(failed_ = true);
        out = end_;
      }
      out = numtext::WriteShortest(out, times[i], plan_.settings.decimalMark);
      for (std::size_t k = 0; k < piece.columns.size(); ++k) {
        *out++ = delimiter;
        out = PutCell(out, piece.columns[k], k, i);
      }
      *out++ = '\r';
      *out++ = '\n';
      ++rowsInPart_;
      if (out >= full) {
        end_ = out;
        if (!Flush()) {
          message = "cannot write " + file_->FinalPath();
          return !(failed_ = true);
        }
        out = end_;
      }
    }
    end_ = out;
    progress_.Add(rows);
    return true;
  }

  const ExportPlan& plan_;
  const ExportTable& table_;
  Progress& progress_;
  std::string header_;
  std::vector<std::unique_ptr<CellTable>> cells_;
  std::vector<std::size_t> codes_;  // each channel's count of possible codes
  std::size_t rowRoom_ = 0;         // the most one row can take
  std::unique_ptr<OutputFile> file_;
  std::uint64_t part_ = 1;
  std::uint64_t rowsInPart_ = 0;
  std::unique_ptr<char[]> text_;  // rows not yet written: kFlushBytes and room for one more row
  char* end_ = nullptr;
  char scratch_[numtext::kMaxNumberChars];
  bool failed_ = false;
};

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
    CsvTableWriter writer(plan, table, progress);
    if (const ResultCode code = writer.Write(message); code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace exports
