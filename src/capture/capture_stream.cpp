// Streaming a group's rows: codes read in pieces from the blocks, records or
// frames that the headers place, made into times and values by the classic
// writers' own functions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "capture/capture.h"
#include "capture/capture_source.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "loggers/sample_time.h"
#include "base/byte_order.h"
#include "waveform/cell_tables.h"
#include "waveform/time_base.h"

namespace capture {

namespace {

using detail::BlocksPerFrame;
using detail::ForEachFrame;
using detail::FrameBytes;
using detail::ReadBytes;

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
constexpr std::size_t kKeptPieceRows = 65536;

// Leaves the elements of a vector uninitialised where a value-initialising
// allocator would zero them: every entry a piece hands on is written first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using Buffer = std::vector<T, UninitialisedAllocator<T>>;

// The buffers of one piece: times, and per column its values, codes or
// levels and, for a channel of its own time base, its times. A raw piece
// holds codes and a digital line's bytes alone.
struct PieceBuffers {
  bool raw = false;
  bool valuesWanted = true;  // false: the group's times alone
  Buffer<double> times;
  std::vector<Buffer<double>> values;
  std::vector<Buffer<double>> ownTimes;
  std::vector<Buffer<std::uint16_t>> codes;
  std::vector<Buffer<std::uint8_t>> levels;
  std::vector<std::vector<std::uint8_t>> bits;
  std::vector<std::uint8_t> bytes;  // bytes read for one column
  SamplePiece piece;

  // Sizes the buffers for `rows` rows of `channels` (raw: codes and a digital
  // line's bits alone), keeping the room that earlier streams allocated; a
  // buffer a column does not use is empty.
  void Reset(const GroupInfo& group, const std::vector<std::size_t>& channels, std::size_t rows, bool rawPieces,
             SampleParts parts) {
    raw = rawPieces;
    const std::size_t n = channels.size();
    const bool withTimes = parts != SampleParts::Values;
    valuesWanted = raw || parts != SampleParts::Times;
    times.resize(!raw && withTimes ? rows : 0);
    for (auto* columns : {&values, &ownTimes}) columns->resize(n);
    codes.resize(n);
    levels.resize(n);
    bits.resize(n);
    piece.columns.assign(n, ChannelColumn{});
    for (std::size_t c = 0; c < n; ++c) {
      const ChannelInfo& channel = group.channels[channels[c]];
      const bool digital = group.kind == GroupKind::Digital;
      const bool cooked = !raw && valuesWanted;
      values[c].resize(cooked ? rows : 0);
      ownTimes[c].resize(cooked && withTimes && channel.ownTimeBase ? rows : 0);
      bits[c].resize(raw && digital ? rows / 8 + 2 : 0);
      levels[c].resize(cooked && digital ? rows : 0);
      codes[c].resize(valuesWanted && !digital && channel.scaled ? rows : 0);
      piece.columns[c].channel = channels[c];
    }
  }

  // Points the piece's spans at the first `rows` entries.
  const SamplePiece& Piece(std::uint64_t firstRow, std::size_t rows) {
    piece.firstRow = firstRow;
    piece.rows = rows;
    piece.times = times.empty() ? std::span<const double>() : std::span<const double>(times.data(), rows);
    for (std::size_t c = 0; c < piece.columns.size(); ++c) {
      ChannelColumn& column = piece.columns[c];
      column.values = values[c].empty() ? std::span<const double>() : std::span<const double>(values[c].data(), rows);
      column.times = !ownTimes[c].empty() ? std::span<const double>(ownTimes[c].data(), rows)
                     : valuesWanted       ? piece.times
                                          : std::span<const double>();
      column.codes = codes[c].empty() ? std::span<const std::uint16_t>() : std::span<const std::uint16_t>(codes[c].data(), rows);
      column.levels = levels[c].empty() ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(levels[c].data(), rows);
      column.bits = bits[c].empty() ? std::span<const std::uint8_t>()
                                    : std::span<const std::uint8_t>(bits[c].data(), (firstRow % 8 + rows + 7) / 8);
    }
    return piece;
  }
};

// The block of channel `number` of a waveform group.
const SampleBlock* BlockOf(const DecodedWaveform& waveform, GroupKind kind, int number) {
  switch (kind) {
    case GroupKind::Digital: return &waveform.digital.lines[static_cast<std::size_t>(number)].bits;
    case GroupKind::Math: return &waveform.math.channels[static_cast<std::size_t>(number)].samples;
    default: return &waveform.analog.channels[static_cast<std::size_t>(number)].samples;
  }
}

int SampleBytesOf(const DecodedWaveform& waveform, GroupKind kind) {
  return kind == GroupKind::Math ? waveform.math.sampleBytes : waveform.analog.sampleBytes;
}

// The codes of `rows` samples of `sampleBytes` bytes each.
void CopyCodes(const std::uint8_t* bytes, int sampleBytes, std::size_t rows, std::uint16_t* codes) {
  if (sampleBytes == 2) {
    for (std::size_t i = 0; i < rows; ++i) codes[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  } else {
    for (std::size_t i = 0; i < rows; ++i) codes[i] = bytes[i];
  }
}

// Fills column c of the rows [first, first + rows) of a waveform group.
bool FillWaveformColumn(const CaptureReader& source, const GroupInfo& group, const ChannelInfo& channel,
                        std::size_t c, std::uint64_t first, std::size_t rows, PieceBuffers& buffers) {
  const std::uint64_t offset = source.BlockOffset(BlockOf(source.waveform, group.kind, channel.number));
  Buffer<double>& values = buffers.values[c];
  if (group.kind == GroupKind::Digital) {
    const std::uint64_t firstByte = first / 8;
    const std::size_t bytes = static_cast<std::size_t>((first + rows - 1) / 8 - firstByte + 1);
    if (buffers.raw) return ReadBytes(source, offset + firstByte, bytes, buffers.bits[c]);
    if (!ReadBytes(source, offset + firstByte, bytes, buffers.bytes)) return false;
    for (std::size_t i = 0; i < rows; ++i) {
      const std::uint64_t row = first + i;
      const auto level = static_cast<std::uint8_t>((buffers.bytes[row / 8 - firstByte] >> (row % 8)) & 1u);
      buffers.levels[c][i] = level;
      values[i] = level;
    }
    return true;
  }
  // Rows past the channel's own record (a math channel shorter than its group) have no value.
  const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(rows, channel.rows > first ? channel.rows - first : 0));
  const int sampleBytes = SampleBytesOf(source.waveform, group.kind);
  if (held > 0 && !ReadBytes(source, offset + first * static_cast<std::uint64_t>(sampleBytes),
                             held * static_cast<std::size_t>(sampleBytes), buffers.bytes)) {
    return false;
  }
  std::uint16_t* codes = buffers.codes[c].data();
  CopyCodes(buffers.bytes.data(), sampleBytes, held, codes);
  std::fill(codes + held, codes + rows, std::uint16_t{0});
  if (buffers.raw) return true;
  // Loops without branches over locals, which the compiler vectorises.
  double* out = values.data();
  const int centre = channel.centreCode;
  const double voltsPerDivision = channel.voltsPerDivision, codesPerDivision = channel.codesPerDivision;
  const double voltOffset = channel.offset;
  for (std::size_t i = 0; i < held; ++i) out[i] = CodeValue(codes[i], centre, voltsPerDivision, codesPerDivision, voltOffset);
  std::fill(out + held, out + rows, kNoValue);
  if (!buffers.ownTimes[c].empty()) {
    double* times = buffers.ownTimes[c].data();
    const double firstTime = channel.firstTime, interval = channel.sampleInterval;
    for (std::size_t i = 0; i < held; ++i) times[i] = RowTime(firstTime, interval, static_cast<std::int64_t>(first + i));
    std::fill(times + held, times + rows, kNoValue);
  }
  return true;
}

ResultCode StreamWaveform(const CaptureReader& source, const GroupInfo& group, const SampleRequest& request,
                          const std::vector<std::size_t>& channels, std::uint64_t first, std::uint64_t last,
                          PieceBuffers& buffers, const SampleConsumer& consume) {
  for (std::uint64_t row = first; row < last;) {
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(last - row, request.rowsPerPiece));
    const std::size_t timed = std::min(buffers.times.size(), rows);
    for (std::size_t i = 0; i < timed; ++i) {
      buffers.times[i] = RowTime(group.firstTime, group.sampleInterval, static_cast<std::int64_t>(row + i));
    }
    // Pieces of the group's times alone read no samples.
    for (std::size_t c = 0; buffers.valuesWanted && c < channels.size(); ++c) {
      if (!FillWaveformColumn(source, group, group.channels[channels[c]], c, row, rows, buffers)) {
        return RC_READ_FAILED;
      }
    }
    if (!consume(buffers.Piece(row, rows))) return RC_OK;
    row += rows;
  }
  return RC_OK;
}

// Reads the records of rows [row, row + rows) and puts each selected trace's
// values into its column (a trace past the record's `values`: no value).
bool ReadMeasureLogValues(const CaptureReader& file, std::uint64_t values, const std::vector<std::size_t>& channels,
                          std::uint64_t row, std::size_t rows, PieceBuffers& buffers) {
  const std::uint64_t recordBytes = values * kMeasureLogValueBytes;
  if (!ReadBytes(file, kMeasureLogRecordsOffset + row * recordBytes, static_cast<std::size_t>(rows * recordBytes),
                 buffers.bytes)) {
    return false;
  }
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const std::size_t j = channels[c];  // the j-th column holds the j-th value of a record
    for (std::size_t i = 0; i < rows; ++i) {
      buffers.values[c][i] =
          j < values ? static_cast<double>(platform::LoadF32(buffers.bytes.data(), (i * values + j) * kMeasureLogValueBytes))
                     : kNoValue;
    }
  }
  return true;
}

ResultCode StreamMeasureLog(const CaptureReader& reader, const SampleRequest& request,
                            const std::vector<std::size_t>& channels, std::uint64_t first, std::uint64_t last,
                            PieceBuffers& buffers, const SampleConsumer& consume) {
  const MeasureLogHeader& header = reader.measureLog;
  const std::uint64_t values = static_cast<std::uint64_t>(header.traceCount);
  for (std::uint64_t row = first; row < last;) {
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(last - row, request.rowsPerPiece));
    const std::size_t timed = std::min(buffers.times.size(), rows);
    for (std::size_t i = 0; i < timed; ++i) buffers.times[i] = RecordTime(row + i, header.logIntervalMs);
    // Pieces of the times alone read no records, as a waveform's.
    if (buffers.valuesWanted && !ReadMeasureLogValues(reader, values, channels, row, rows, buffers)) {
      return RC_READ_FAILED;
    }
    if (!consume(buffers.Piece(row, rows))) return RC_OK;
    row += rows;
  }
  return RC_OK;
}

ResultCode StreamSampleLog(const CaptureReader& reader, const std::vector<std::size_t>& channels,
                           std::uint64_t first, std::uint64_t last, PieceBuffers& buffers,
                           const SampleConsumer& consume) {
  const SampleLogHeader& header = reader.sampleLog;
  std::vector<const SampleLogChannel*> columns;  // the descriptor of each column, in order
  for (const SampleLogChannel& channel : header.channels) {
    if (HasColumn(channel)) columns.push_back(&channel);
  }
  const std::uint32_t blocks = BlocksPerFrame(header);
  std::vector<std::uint8_t> chunk;
  std::uint64_t frameRow = 0;    // the group's row of the frame's first sample
  std::uint64_t pieceFirst = 0;  // the group's row of the piece's first row
  std::size_t filled = 0;        // rows in the piece so far
  bool stopped = false;
  const auto putRow = [&](const std::uint8_t* frame, std::uint32_t firstIndex, std::uint32_t i) {
    if (filled == 0) pieceFirst = frameRow + i;
    buffers.times[filled] = SampleIndexTime(FrameSampleIndex(firstIndex, i), header.sampleRate);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const std::size_t l = channels[c];  // the l-th column is block l of every frame
      const std::uint8_t code = l < blocks ? frame[l * kSampleLogBlockBytes + kSampleLogBlockHeaderBytes + i] : 0;
      buffers.codes[c][filled] = code;
      buffers.values[c][filled] = l < blocks ? SampleLogValue(code, *columns[l]) : kNoValue;
    }
    if (++filled < buffers.times.size()) return;
    stopped = !consume(buffers.Piece(pieceFirst, filled));
    filled = 0;
  };
  const ResultCode code = ForEachFrame(reader, header, FrameBytes(header), chunk, [&](const std::uint8_t* frame) {
    const std::uint32_t firstIndex = platform::LoadU32(frame, kSampleLogFirstSampleIndex);
    const std::uint32_t samples = FrameSampleCount(frame);
    const std::uint64_t begin = std::max(first, frameRow) - frameRow;
    const std::uint64_t end = std::min<std::uint64_t>(samples, last > frameRow ? last - frameRow : 0);
    for (std::uint64_t i = begin; i < end && !stopped; ++i) putRow(frame, firstIndex, static_cast<std::uint32_t>(i));
    frameRow += samples;
    return !stopped && frameRow < last;
  });
  if (code == RC_OK && !stopped && filled > 0) consume(buffers.Piece(pieceFirst, filled));
  return code;
}

}  // namespace

ResultCode StreamSamples(const CaptureReader& reader, const CaptureInfo& info, const SampleRequest& request,
                         const SampleConsumer& consume) {
  if (request.group >= info.groups.size() || request.rowsPerPiece == 0 || request.rowsPerPiece > kLargestPiece) {
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  const GroupInfo& group = info.groups[request.group];
  std::vector<std::size_t> channels = request.channels;
  if (channels.empty()) {
    for (std::size_t c = 0; c < group.channels.size(); ++c) channels.push_back(c);
  }
  for (std::size_t c : channels) {
    if (c >= group.channels.size()) return RC_BAD_WAVEFORM_PARAMETER;
  }
  const std::uint64_t last = group.rowsKnown ? std::min(request.rows.last, group.rows) : request.rows.last;
  const std::uint64_t first = request.rows.first;
  if (first >= last) return RC_OK;
  // Each thread keeps its buffers from one stream to the next: the pieces of
  // an export, each a stream of its own on either of two threads, allocate
  // (and fault in) their buffers once per thread. A stream started from
  // within a stream, or of large pieces, has buffers of its own.
  thread_local PieceBuffers kept;
  thread_local bool keptInUse = false;
  const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(request.rowsPerPiece, last - first));
  const bool keep = !keptInUse && rows <= kKeptPieceRows;
  std::optional<PieceBuffers> own;
  PieceBuffers& buffers = keep ? kept : own.emplace();
  struct InUse {
    bool& flag;
    bool was;
    ~InUse() { flag = was; }
  } inUse{keptInUse, keptInUse};
  keptInUse = keptInUse || keep;
  // The reader's header, as the stream takes it: the input as the facts found it.
  if (reader.code != RC_OK) return reader.code;
  if (reader.kind.family != info.family) return RC_UNKNOWN_FILE;
  try {
    buffers.Reset(group, channels, rows, request.rawWaveform && info.family == FAMILY_WAVEFORM,
                  info.family == FAMILY_SAMPLE_LOG ? SampleParts::TimesAndValues : request.parts);
    switch (info.family) {
      case FAMILY_WAVEFORM: return StreamWaveform(reader, group, request, channels, first, last, buffers, consume);
      case FAMILY_MEASURE_LOG: return StreamMeasureLog(reader, request, channels, first, last, buffers, consume);
      case FAMILY_SAMPLE_LOG: return StreamSampleLog(reader, channels, first, last, buffers, consume);
      case FAMILY_UNKNOWN: break;
    }
  } catch (const std::bad_alloc&) {
    return RC_MALLOC_FAILED;
  }
  return RC_UNKNOWN_FILE;
}

ResultCode StreamSamples(const char* path, const CaptureInfo& info, const SampleRequest& request,
                         const SampleConsumer& consume) {
  std::unique_ptr<CaptureReader> reader;
  try {
    reader = OpenCaptureReader(path);
  } catch (const std::bad_alloc&) {
    return RC_MALLOC_FAILED;
  }
  return StreamSamples(*reader, info, request, consume);
}

}  // namespace capture
