// The parquet format: one Apache Parquet file per table of the export (a
// log's NAME.parquet), its columns `time` (DOUBLE, seconds) and one per
// channel by its unique name (DOUBLE in volts or a log's unit, BOOLEAN for
// digital lines), all REQUIRED. Row groups of at most 1,048,576 rows; each
// column chunk is PLAIN data pages (version 1) of about 1 MiB, uncompressed
// or gzip, with its statistics, so that a reader skips the row groups
// outside a time window. The footer, in Thrift's compact protocol, holds
// the capture's facts (key tarnwick.info) and the columns' units
// (tarnwick.units).
//
// Each column chunk is streamed on its own, as the npz format streams its
// arrays: memory stays at a few pages whatever the number of columns.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "export/array_stream.h"
#include "export/byte_text.h"
#include "export/export_plan.h"
#include "export/output_file.h"
#include "platform/output_names.h"
#include "platform/piece_pipeline.h"

namespace exports {

namespace {

constexpr std::uint64_t kRowGroupRows = 1048576;
constexpr std::string_view kMagic = "PAR1";

// parquet.thrift's numbers.
enum PhysicalType : std::int32_t { kBoolean = 0, kDouble = 5 };
enum Repetition : std::int32_t { kRequired = 0 };
enum Encoding : std::int32_t { kPlain = 0, kRle = 3 };
enum Codec : std::int32_t { kUncompressed = 0, kGzip = 2 };
enum PageType : std::int32_t { kDataPage = 0 };

// Thrift's compact protocol, as far as the footer and the page headers need it.
class CompactWriter {
 public:
  enum Type : std::uint8_t { kTrue = 1, kFalse = 2, kI16 = 4, kI32 = 5, kI64 = 6, kBinary = 8, kList = 9, kStruct = 12 };

  void I16(std::int16_t id, std::int16_t value) { Integer(id, kI16, value); }
  void I32(std::int16_t id, std::int32_t value) { Integer(id, kI32, value); }
  void I64(std::int16_t id, std::int64_t value) { Integer(id, kI64, value); }
  void Binary(std::int16_t id, std::string_view bytes) {
    Field(id, kBinary);
    BinaryElement(bytes);
  }
  void Bool(std::int16_t id, bool value) { Field(id, value ? kTrue : kFalse); }
  void BeginStruct(std::int16_t id) {
    Field(id, kStruct);
    lastIds_.push_back(0);
  }
  // Ends the innermost struct, a list's element or the whole message.
  void EndStruct() {
    out_ += '\0';
    lastIds_.pop_back();
  }
  void BeginList(std::int16_t id, Type element, std::size_t size) {
    Field(id, kList);
    if (size < 15) {
      out_ += static_cast<char>((size << 4) | element);
    } else {
      out_ += static_cast<char>(0xF0 | element);
      Varint(size);
    }
  }
  void I32Element(std::int32_t value) { Varint(ZigZag(value)); }
  void BinaryElement(std::string_view bytes) {
    Varint(bytes.size());
    out_ += bytes;
  }
  void BeginStructElement() { lastIds_.push_back(0); }

  const std::string& Bytes() const { return out_; }

 private:
  void Integer(std::int16_t id, Type type, std::int64_t value) {
    Field(id, type);
    Varint(ZigZag(value));
  }
  static std::uint64_t ZigZag(std::int64_t n) {
    return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63);
  }
  void Varint(std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) out_ += static_cast<char>((n & 0x7F) | 0x80);
    out_ += static_cast<char>(n);
  }
  void Field(std::int16_t id, Type type) {
    const int delta = id - lastIds_.back();
    if (delta > 0 && delta <= 15) {
      out_ += static_cast<char>((delta << 4) | type);
    } else {
      out_ += static_cast<char>(type);
      Varint(ZigZag(id));
    }
    lastIds_.back() = id;
  }

  std::string out_;
  std::vector<std::int16_t> lastIds_{0};  // the last field id of each open struct
};

// The smallest and largest value of a page or a column chunk; NaN takes no part.
struct ValueRange {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();

  bool Empty() const { return min > max; }
  void Merge(const ValueRange& other) {
    min = std::min(min, other.min);
    max = std::max(max, other.max);
  }
};

ValueRange RangeOf(std::span<const double> values) {
  ValueRange range;
  double low = range.min, high = range.max;
  for (const double v : values) {  // a NaN compares false: it never replaces either end
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  return {low, high};
}

ValueRange RangeOf(std::span<const std::uint8_t> levels) {
  const bool zero = std::find(levels.begin(), levels.end(), 0) != levels.end();
  const bool one = std::find(levels.begin(), levels.end(), 1) != levels.end();
  ValueRange range;
  if (zero || one) range = {zero ? 0.0 : 1.0, one ? 1.0 : 0.0};
  return range;
}

// One column of a table: its array streamed per row group.
struct Column {
  std::string name;
  std::string unit;
  ExportArray array;
  bool Boolean() const { return array.isLevels; }
};

// What the footer says of one column chunk.
struct ChunkFacts {
  std::uint64_t offset = 0;
  std::uint64_t values = 0;
  std::uint64_t uncompressed = 0;  // page headers and data as written uncompressed
  std::uint64_t compressed = 0;    // page headers and data as written
  ValueRange range;
};

struct RowGroupFacts {
  std::uint64_t rows = 0;
  std::vector<ChunkFacts> chunks;
};

// A page in the making, one per slot of the pieces' pipeline: its values'
// range, its bit-packed booleans, and its gzip stream.
class PageMaker {
 public:
  PageMaker() = default;
  PageMaker(const PageMaker&) = delete;
  PageMaker& operator=(const PageMaker&) = delete;
  ~PageMaker() {
    if (deflating_) deflateEnd(&stream_);
  }

  // Fills piece.made with the page's bytes as written, unless they are
  // piece.bytes themselves (doubles, uncompressed); `range` with its values'.
  bool Make(ArrayPiece& piece, bool boolean, bool gzip) {
    piece.made.clear();
    std::span<const std::uint8_t> data(piece.bytes);
    if (boolean) {
      range = RangeOf(data);
      PackBits(data, gzip ? packed_ : piece.made);
      if (gzip) data = packed_;
    } else {
      range = RangeOf(std::span<const double>(reinterpret_cast<const double*>(piece.bytes.data()),
                                              piece.bytes.size() / sizeof(double)));
    }
    uncompressedSize = boolean ? (piece.bytes.size() + 7) / 8 : piece.bytes.size();
    return !gzip || Deflate(data, piece.made);
  }

  ValueRange range;
  std::size_t uncompressedSize = 0;

 private:
  // PLAIN booleans: one bit each, the first value in the lowest bit.
  static void PackBits(std::span<const std::uint8_t> levels, std::vector<std::uint8_t>& out) {
    out.assign((levels.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < levels.size(); ++i) out[i / 8] |= static_cast<std::uint8_t>((levels[i] & 1u) << (i % 8));
  }

  bool Deflate(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    if (!deflating_) {
      // windowBits 15 + 16: a gzip member, as the GZIP codec holds.
      if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
      }
      deflating_ = true;
    } else if (deflateReset(&stream_) != Z_OK) {
      return false;
    }
    out.resize(deflateBound(&stream_, static_cast<uLong>(data.size())));
    stream_.next_in = const_cast<Bytef*>(data.data());
    stream_.avail_in = static_cast<uInt>(data.size());
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(out.size() - stream_.avail_out);
    return true;
  }

  std::vector<std::uint8_t> packed_;
  z_stream stream_{};
  bool deflating_ = false;
};

std::string PageHeader(std::size_t values, std::size_t uncompressed, std::size_t compressed) {
  CompactWriter header;
  header.I32(1, kDataPage);
  header.I32(2, static_cast<std::int32_t>(uncompressed));
  header.I32(3, static_cast<std::int32_t>(compressed));
  header.BeginStruct(5);  // DataPageHeader
  header.I32(1, static_cast<std::int32_t>(values));
  header.I32(2, kPlain);
  header.I32(3, kRle);
  header.I32(4, kRle);
  header.EndStruct();
  header.EndStruct();
  return header.Bytes();
}

// A statistics value as PLAIN encodes it: 8 bytes for a double, 1 for a boolean.
std::string StatisticsValue(double value, bool boolean) {
  std::string bytes;
  if (boolean) {
    bytes += static_cast<char>(value != 0.0 ? 1 : 0);
  } else {
    PutLittle(bytes, value);
  }
  return bytes;
}

void PutStatistics(CompactWriter& meta, const ValueRange& range, bool boolean) {
  meta.BeginStruct(12);  // Statistics
  if (!range.Empty()) {
    // A zero end is written as -0.0 for the minimum and +0.0 for the maximum.
    const std::string max = StatisticsValue(range.max == 0.0 ? 0.0 : range.max, boolean);
    const std::string min = StatisticsValue(range.min == 0.0 ? -0.0 : range.min, boolean);
    meta.Binary(1, max);  // the fields before min_value and max_value, for older readers
    meta.Binary(2, min);
    meta.I64(3, 0);
    meta.Binary(5, max);
    meta.Binary(6, min);
  } else {
    meta.I64(3, 0);
  }
  meta.EndStruct();
}

std::string UnitsJson(const std::vector<Column>& columns) {
  nlohmann::ordered_json units = nlohmann::ordered_json::object();
  for (const Column& column : columns) units[column.name] = column.unit;
  return units.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Footer(const ExportPlan& plan, const std::vector<Column>& columns, const std::vector<RowGroupFacts>& groups,
                   std::uint64_t rows, Codec codec) {
  CompactWriter meta;
  meta.I32(1, 1);  // version
  meta.BeginList(2, CompactWriter::kStruct, columns.size() + 1);
  meta.BeginStructElement();  // the root
  meta.Binary(4, "schema");
  meta.I32(5, static_cast<std::int32_t>(columns.size()));
  meta.EndStruct();
  for (const Column& column : columns) {
    meta.BeginStructElement();
    meta.I32(1, column.Boolean() ? kBoolean : kDouble);
    meta.I32(3, kRequired);
    meta.Binary(4, column.name);
    meta.EndStruct();
  }
  meta.I64(3, static_cast<std::int64_t>(rows));
  meta.BeginList(4, CompactWriter::kStruct, groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const RowGroupFacts& group = groups[g];
    std::uint64_t uncompressed = 0, compressed = 0;
    meta.BeginStructElement();
    meta.BeginList(1, CompactWriter::kStruct, columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const ChunkFacts& chunk = group.chunks[c];
      uncompressed += chunk.uncompressed;
      compressed += chunk.compressed;
      meta.BeginStructElement();  // ColumnChunk
      meta.I64(2, static_cast<std::int64_t>(chunk.offset));
      meta.BeginStruct(3);  // ColumnMetaData
      meta.I32(1, columns[c].Boolean() ? kBoolean : kDouble);
      meta.BeginList(2, CompactWriter::kI32, 1);
      meta.I32Element(kPlain);
      meta.BeginList(3, CompactWriter::kBinary, 1);
      meta.BinaryElement(columns[c].name);
      meta.I32(4, codec);
      meta.I64(5, static_cast<std::int64_t>(chunk.values));
      meta.I64(6, static_cast<std::int64_t>(chunk.uncompressed));
      meta.I64(7, static_cast<std::int64_t>(chunk.compressed));
      meta.I64(9, static_cast<std::int64_t>(chunk.offset));
      PutStatistics(meta, chunk.range, columns[c].Boolean());
      meta.EndStruct();
      meta.EndStruct();
    }
    meta.I64(2, static_cast<std::int64_t>(uncompressed));
    meta.I64(3, static_cast<std::int64_t>(group.rows));
    meta.I64(5, static_cast<std::int64_t>(group.chunks.front().offset));
    meta.I64(6, static_cast<std::int64_t>(compressed));
    meta.I16(7, static_cast<std::int16_t>(g));
    meta.EndStruct();
  }
  meta.BeginList(5, CompactWriter::kStruct, 2);
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"tarnwick.info", plan.infoJson},
                                   {"tarnwick.units", UnitsJson(columns)}}) {
    meta.BeginStructElement();
    meta.Binary(1, key);
    meta.Binary(2, value);
    meta.EndStruct();
  }
  meta.Binary(6, "tarnwick");
  meta.BeginList(7, CompactWriter::kStruct, columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    meta.BeginStructElement();  // ColumnOrder: TYPE_ORDER, the order of the type's values
    meta.BeginStruct(1);
    meta.EndStruct();
    meta.EndStruct();
  }
  meta.EndStruct();
  return meta.Bytes();
}

std::vector<Column> TableColumns(const ExportPlan& plan, const ExportTable& table) {
  const capture::GroupInfo& group = plan.info.groups[table.group];
  std::vector<Column> columns;
  ExportArray time{.name = "time", .group = table.group, .channel = table.channels.front(), .isTime = true,
                   .time = table.time};
  columns.push_back({"time", "s", time});
  for (std::size_t c : table.channels) {
    const capture::ChannelInfo& channel = group.channels[c];
    ExportArray values{.name = channel.uniqueName, .group = table.group, .channel = c,
                       .isLevels = group.kind == capture::GroupKind::Digital, .time = table.time};
    columns.push_back({channel.uniqueName, channel.unit, values});
  }
  return columns;
}

// The row groups of a table, each as the rows of the capture it takes.
// A sample log's rows in a window are found by walking its times once.
ResultCode RowGroups(const ExportPlan& plan, const ExportTable& table, std::vector<TimeBase>& groups) {
  groups.clear();
  const bool walk = plan.windowed && !plan.info.groups[table.group].uniformTimes;
  if (!walk) {
    for (std::uint64_t first = table.time.rows.first; first < table.time.rows.first + table.time.count;
         first += kRowGroupRows) {
      TimeBase base = table.time;
      base.rows = {first, std::min(first + kRowGroupRows, table.time.rows.first + table.time.count)};
      base.count = base.rows.last - base.rows.first;
      groups.push_back(base);
    }
    return RC_OK;
  }
  std::vector<std::uint64_t> starts;  // the capture's row of each group's first row
  std::uint64_t taken = 0;
  const ResultCode code = StreamRows(plan, table.group, {table.channels.front()}, table.time,
                                     [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows,
                                         std::span<const double>) {
                                       for (std::uint64_t next = starts.size() * kRowGroupRows; next < taken + rows;
                                            next += kRowGroupRows) {
                                         starts.push_back(piece.firstRow + first + (next - taken));
                                       }
                                       taken += rows;
                                       return true;
                                     },
                                     capture::SampleParts::Times);
  if (code != RC_OK) return code;
  for (std::size_t g = 0; g < starts.size(); ++g) {
    TimeBase base = table.time;
    base.rows = {starts[g], g + 1 < starts.size() ? starts[g + 1] : table.time.rows.last};
    base.count = std::min(kRowGroupRows, taken - g * kRowGroupRows);
    groups.push_back(base);
  }
  return RC_OK;
}

ResultCode WriteTable(const ExportPlan& plan, const ExportTable& table, Progress& progress, std::string& message) {
  OutputFile file(plan.folder, ParquetFileName(plan, table));
  const auto failed = [&] {
    message = file.FailureText();
    return RC_WRITE_FAILED;
  };
  const bool gzip = plan.settings.compression == options::Compression::Gzip;
  std::vector<Column> columns = TableColumns(plan, table);
  std::vector<TimeBase> bases;
  if (const ResultCode code = RowGroups(plan, table, bases); code != RC_OK) return code;
  if (!file.Open() || !file.Write(kMagic.data(), kMagic.size())) return failed();

  ArrayPieces pieces;
  PageMaker makers[platform::kPiecesInFlight];
  std::vector<RowGroupFacts> groups;
  for (const TimeBase& base : bases) {
    RowGroupFacts& group = groups.emplace_back();
    group.rows = base.count;
    for (Column& column : columns) {
      ChunkFacts& chunk = group.chunks.emplace_back();
      chunk.offset = file.Position();
      column.array.time = base;
      const bool boolean = column.Boolean();
      const ResultCode code = StreamArrayPieces(
          plan, column.array, progress, pieces,
          [&](ArrayPiece& piece) { return makers[piece.slot].Make(piece, boolean, gzip); },
          [&](const ArrayPiece& piece) {
            const PageMaker& page = makers[piece.slot];
            const bool asMade = boolean || gzip;
            const std::size_t size = asMade ? piece.made.size() : piece.bytes.size();
            const std::size_t values = piece.bytes.size() / ElementBytes(column.array);
            const std::string header = PageHeader(values, page.uncompressedSize, size);
            chunk.values += values;
            chunk.uncompressed += header.size() + page.uncompressedSize;
            chunk.compressed += header.size() + size;
            chunk.range.Merge(page.range);
            return file.Write(header) && file.Write(asMade ? piece.made.data() : piece.bytes.data(), size);
          });
      if (code == RC_WRITE_FAILED) return failed();
      if (code != RC_OK) return code;
    }
  }
  const std::string footer = Footer(plan, columns, groups, table.time.count, gzip ? kGzip : kUncompressed);
  std::string length;
  PutU32(length, static_cast<std::uint32_t>(footer.size()));
  if (!file.Write(footer) || !file.Write(length) || !file.Write(kMagic.data(), kMagic.size())) return failed();
  return plan.outputs->Add(file, message) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace

std::string ParquetFileName(const ExportPlan& plan, const ExportTable& table) {
  const bool log = plan.info.family == FAMILY_MEASURE_LOG || plan.info.family == FAMILY_SAMPLE_LOG;
  return log ? names::WholeFileName(plan.baseName, "parquet") : names::TableFileName(plan.baseName, table.tag, "parquet");
}

std::vector<std::string> ParquetFileNames(const ExportPlan& plan) {
  std::vector<std::string> names;
  for (const ExportTable& table : plan.tables) names.push_back(ParquetFileName(plan, table));
  return names;
}

ResultCode WriteParquetFiles(const ExportPlan& plan, Progress& progress, std::string& message) {
  progress.total = 1;
  for (const ExportTable& table : plan.tables) progress.total += table.time.count * (table.channels.size() + 1);
  for (const ExportTable& table : plan.tables) {
    if (const ResultCode code = WriteTable(plan, table, progress, message); code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace exports
