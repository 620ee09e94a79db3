#include "capture/capture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "loggers/sample_time.h"
#include "platform/byte_order.h"
#include "platform/platform.h"
#include "text/number_text.h"
#include "waveform/cell_tables.h"
#include "waveform/csv_writer.h"
#include "waveform/time_base.h"
#include "waveform/waveform.h"
#include "waveform/waveform_input.h"

namespace capture {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
// Frames of a sample log read at once while streaming.
constexpr std::size_t kFrameReadBytes = std::size_t{1} << 20;

// The screen geometry the conversion job gives the legacy layout.
ConversionOptions JobOptions() { return ConversionOptions{7, 25, {}}; }

std::uint64_t RowsOf(std::int32_t length) { return length < 0 ? 0 : static_cast<std::uint64_t>(length); }
std::uint64_t UnsignedRowsOf(std::int32_t length) { return static_cast<std::uint32_t>(length); }

// "CH1", "D15": a prefix and a number.
std::string Numbered(const char* prefix, int number) {
  std::string name(prefix);
  numtext::AppendInt(name, number);
  return name;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// A text slot of a header record, up to its first NUL.
template <std::size_t N>
std::string SlotText(const char (&slot)[N]) {
  return std::string(slot, std::find(slot, slot + N, '\0'));
}

// ---------------------------------------------------------------- waveforms

// A capture's header decoded by its layout's reader, with the file open for
// the blocks. Stays where it is made: the blocks point into the waveform.
struct WaveformSource {
  WaveformInput input;
  DecodedWaveform waveform;
  std::vector<BlockRead> blocks;
  std::uint64_t headerBytes = 0;
  ResultCode code = RC_OK;

  WaveformSource(const char* path, WaveformLayout layout) {
    if (!OpenCaptureFile(path, input)) {
      code = RC_OPEN_FAILED;
      return;
    }
    const ConversionOptions options = JobOptions();
    code = HeaderDecoderOf(layout)(input, options, waveform, blocks);
    headerBytes = input.consumed;
  }
  WaveformSource(const WaveformSource&) = delete;
  WaveformSource& operator=(const WaveformSource&) = delete;

  // Where the block of `target` starts in the file; 0 when it has none.
  std::uint64_t BlockOffset(const SampleBlock* target) const {
    std::uint64_t offset = headerBytes;
    for (const BlockRead& block : blocks) {
      if (block.target == target) return offset;
      offset += block.size;
    }
    return 0;
  }
};

// The group whose block `target` is.
GroupKind GroupOfBlock(const DecodedWaveform& waveform, const SampleBlock* target) {
  for (const DigitalLine& line : waveform.digital.lines) {
    if (&line.bits == target) return GroupKind::Digital;
  }
  for (const MathChannel& channel : waveform.math.channels) {
    if (&channel.samples == target) return GroupKind::Math;
  }
  return GroupKind::Analog;
}

const char* GroupName(GroupKind kind) {
  switch (kind) {
    case GroupKind::Analog: return "analog";
    case GroupKind::Digital: return "digital";
    case GroupKind::Math: return "math";
    case GroupKind::LogTraces: return "traces";
    case GroupKind::LogChannels: return "channels";
  }
  return "analog";
}

const char* TraceFileSuffix(GroupKind kind) {
  switch (kind) {
    case GroupKind::Digital: return "_Digital_Trace.csv";
    case GroupKind::Math: return "_Math_Trace.csv";
    default: return "_Analog_Trace.csv";
  }
}

void SetTimeBase(ChannelInfo& channel, const GroupInfo& group) {
  channel.rows = group.rows;
  channel.firstTime = group.firstTime;
  channel.sampleInterval = group.sampleInterval;
}

// An analog or math channel: volts from codes centred on the code width's middle.
template <typename Channel>
ChannelInfo VoltageChannel(std::string name, int number, const Channel& c, int sampleBytes, double codesPerDivision) {
  ChannelInfo channel{.name = std::move(name), .unit = "V", .number = number};
  channel.scaled = true;
  channel.voltsPerDivision = c.scaleShown;
  channel.offset = c.offsetShown;
  channel.centreCode = CentreCode(sampleBytes);
  channel.storedScale = c.voltsPerDivision;
  channel.storedOffset = c.offsetVolts;
  channel.codesPerDivision = codesPerDivision;
  return channel;
}

GroupInfo AnalogGroup(const AnalogTrace& analog) {
  GroupInfo group;
  group.kind = GroupKind::Analog;
  group.rows = RowsOf(analog.recordLength);
  group.firstTime = analog.firstTime;
  group.sampleInterval = analog.sampleInterval;
  for (int k = 0; k < 4; ++k) {
    const AnalogChannel& c = analog.channels[k];
    if (!c.enabled) continue;
    ChannelInfo channel = VoltageChannel(Numbered("CH", k + 1), k, c, analog.sampleBytes, c.codesPerDivision);
    SetTimeBase(channel, group);
    group.channels.push_back(channel);
  }
  return group;
}

GroupInfo DigitalGroup(const DigitalTrace& digital) {
  GroupInfo group;
  group.kind = GroupKind::Digital;
  group.rows = RowsOf(digital.recordLength);
  group.firstTime = digital.firstTime;
  group.sampleInterval = digital.sampleInterval;
  for (int j = 0; j < 16; ++j) {
    if (!digital.lines[j].enabled) continue;
    ChannelInfo channel;
    channel.name = Numbered("D", j);
    channel.number = j;
    SetTimeBase(channel, group);
    group.channels.push_back(channel);
  }
  return group;
}

// The legacy layout's single math trace is timed as its group; each of F1 to
// F4 has a time base of its own, and the group runs as long as the longest
// of the four, enabled or not.
GroupInfo MathGroup(const MathTrace& math) {
  GroupInfo group;
  group.kind = GroupKind::Math;
  group.firstTime = math.firstTime;
  const bool single = math.style == MATH_SINGLE;
  if (single) {
    group.rows = RowsOf(math.channels[0].recordLength);
  } else {
    for (const MathChannel& c : math.channels) group.rows = std::max(group.rows, UnsignedRowsOf(c.recordLength));
  }
  bool first = true;
  for (int k = 0; k < (single ? 1 : 4); ++k) {
    const MathChannel& c = math.channels[k];
    if (!c.enabled) continue;
    if (first) group.sampleInterval = c.sampleInterval;
    first = false;
    ChannelInfo channel = VoltageChannel(single ? std::string("Math") : Numbered("F", k + 1), k, c, math.sampleBytes,
                                         math.codesPerDivision);
    channel.ownTimeBase = !single;
    channel.rows = single ? group.rows : UnsignedRowsOf(c.recordLength);
    channel.firstTime = math.firstTime;
    channel.sampleInterval = c.sampleInterval;
    group.channels.push_back(channel);
  }
  return group;
}

GroupInfo WaveformGroup(const DecodedWaveform& waveform, TraceGroup trace) {
  switch (trace) {
    case TraceGroup::Digital: return DigitalGroup(waveform.digital);
    case TraceGroup::Math: return MathGroup(waveform.math);
    case TraceGroup::Analog: break;
  }
  return AnalogGroup(waveform.analog);
}

void AddWarning(CaptureInfo& info, WarningKind kind, const std::string& group) {
  for (const Warning& warning : info.warnings) {
    if (warning.kind == kind && warning.group == group) return;
  }
  info.warnings.push_back({kind, group});
}

// Names the groups whose blocks the rest of the file cannot hold.
void WarnOfMissingBlocks(const WaveformSource& source, CaptureInfo& info) {
  std::uint64_t available = source.input.size - std::min(source.input.size, source.headerBytes);
  bool short_ = false;
  for (const BlockRead& block : source.blocks) {
    short_ = short_ || block.size > UINT32_MAX || block.size > available;
    if (!short_) available -= block.size;
    else AddWarning(info, WarningKind::PastTheEnd, GroupName(GroupOfBlock(source.waveform, block.target)));
  }
  if (short_) info.code = RC_READ_FAILED;
}

void ReadWaveformInfo(const char* path, CaptureInfo& info) {
  const WaveformSource source(path, info.layout);
  if (source.code == RC_OPEN_FAILED) {
    info.code = RC_OPEN_FAILED;
    return;
  }
  ConversionOptions options = JobOptions();
  const std::string base = MakeBaseName(options, path);
  for (TraceGroup trace : TraceFileOrder(info.layout)) {
    if (!HasTraceFile(source.waveform, trace)) continue;
    GroupInfo group = WaveformGroup(source.waveform, trace);
    group.name = GroupName(group.kind);
    group.output = base + TraceFileSuffix(group.kind);
    info.outputs.push_back(group.output);
    info.groups.push_back(std::move(group));
  }
  if (source.code != RC_OK) {
    // A header cut short, or rows that no block backs beyond the file's size.
    info.code = source.code;
    AddWarning(info, WarningKind::PastTheEnd, "");
  } else {
    WarnOfMissingBlocks(source, info);
  }
  // A capture the reader refuses gets no file at all.
  if (info.code != RC_OK) info.outputs.clear();
  if (info.groups.empty() && source.headerBytes > 0) AddWarning(info, WarningKind::NothingToWrite, "");
}

// --------------------------------------------------------------------- logs

std::string LogOutputName(const char* path) {
  std::string name(FileNameOf(path));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".csv";
}

LogDate DateOf(const LogTime& time) {
  return {time.year, time.month, time.day, time.hour, time.minute, time.second, time.millisecond};
}

template <class Header>
void SetIdentity(const Header& header, LogInfo& log) {
  log.fileVersion = header.fileVersion;
  log.modelNumber = SlotText(header.modelNumber);
  log.serialNumber = SlotText(header.serialNumber);
  log.softwareVersion = SlotText(header.softwareVersion);
  log.startTime = DateOf(header.startTime);
}

// An open log file, closed on leaving.
struct LogFile {
  std::FILE* file;
  explicit LogFile(const char* path) : file(path != nullptr ? std::fopen(path, "rb") : nullptr) {}
  ~LogFile() {
    if (file != nullptr) std::fclose(file);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
};

// The column of value j of a record or frame: the j-th trace or channel with
// a column. A header whose flags are all 0 or 1 gives one value per column.
GroupInfo MeasureLogGroup(const MeasureLogHeader& header) {
  GroupInfo group;
  group.name = GroupName(GroupKind::LogTraces);
  group.kind = GroupKind::LogTraces;
  group.rows = header.pointCount;
  group.firstTime = RecordTime(0, header.logIntervalMs);
  group.sampleInterval = RecordTime(1, header.logIntervalMs);
  for (int k = 0; k < kMeasureLogTraces; ++k) {
    if (!HasColumn(header, k)) continue;
    ChannelInfo channel;
    channel.name = SlotText(header.logSource[k]);
    channel.unit = SlotText(header.unit[k]);
    channel.number = k;
    channel.measureType = SlotText(header.measureType[k]);
    channel.measureSource = SlotText(header.measureSource1[k]);
    if (header.measureSource2[k][0] != '\0') {
      channel.measureSource += '-';
      channel.measureSource += SlotText(header.measureSource2[k]);
    }
    SetTimeBase(channel, group);
    group.channels.push_back(channel);
  }
  return group;
}

void ReadMeasureLogInfo(const char* path, CaptureInfo& info) {
  LogFile log(path);
  MeasureLogHeader header;
  info.code = log.file == nullptr ? RC_OPEN_FAILED : ReadMeasureLogHeader(log.file, header);
  if (info.code != RC_OK) return;
  SetIdentity(header, info.log);
  info.log.stopTime = DateOf(header.stopTime);
  info.log.records = header.pointCount;
  info.log.intervalSeconds = RecordTime(1, header.logIntervalMs);
  GroupInfo group = MeasureLogGroup(header);
  group.output = LogOutputName(path);
  info.outputs.push_back(group.output);
  // The writer seeks to the records (past the end is no error) and reads
  // them in chunks: a record of no values, or a file that ends before the
  // last record, stops it.
  const std::uint64_t recordBytes = static_cast<std::uint64_t>(header.traceCount) * kMeasureLogValueBytes;
  if (header.pointCount > 0 && recordBytes == 0) {
    info.code = RC_BAD_WAVEFORM_PARAMETER;
  } else if (header.pointCount > 0 &&
             kMeasureLogRecordsOffset + recordBytes * header.pointCount > CaptureFileSize(log.file)) {
    info.code = RC_READ_FAILED;
    AddWarning(info, WarningKind::PastTheEnd, group.name);
  }
  info.groups.push_back(std::move(group));
}

// Blocks per frame that the conversion reads: channelCount, when the
// descriptors have that many columns; else none.
std::uint32_t BlocksPerFrame(const SampleLogHeader& header) {
  int columns = 0;
  for (const SampleLogChannel& channel : header.channels) columns += HasColumn(channel);
  const bool plausible = header.channelCount >= 0 && header.channelCount <= columns;
  return plausible ? static_cast<std::uint32_t>(header.channelCount) : 0;
}

GroupInfo SampleLogGroup(const SampleLogHeader& header) {
  GroupInfo group;
  group.name = GroupName(GroupKind::LogChannels);
  group.kind = GroupKind::LogChannels;
  group.rowsKnown = false;
  group.uniformTimes = false;
  group.firstTime = SampleIndexTime(0, header.sampleRate);
  group.sampleInterval = 1.0 / header.sampleRate;
  for (int k = 0; k < kSampleLogChannels; ++k) {
    const SampleLogChannel& c = header.channels[k];
    if (!HasColumn(c)) continue;
    ChannelInfo channel;
    channel.name = Numbered("CH", k + 1);
    channel.unit = SlotText(c.verticalUnits);
    channel.number = k;
    channel.scaled = true;
    channel.voltsPerDivision = c.verticalScale;
    channel.offset = c.verticalOffset;
    channel.centreCode = c.centreCode;
    channel.storedScale = c.codeStep;
    channel.storedOffset = c.verticalOffset;
    channel.codesPerDivision = 1;
    SetTimeBase(channel, group);
    group.channels.push_back(channel);
  }
  return group;
}

std::uint64_t FrameBytes(const SampleLogHeader& header) {
  return std::uint64_t{BlocksPerFrame(header)} * kSampleLogBlockBytes;
}

void ReadSampleLogInfo(const char* path, CaptureInfo& info) {
  LogFile log(path);
  SampleLogHeader header;
  InitSampleLogHeader(header);
  info.code = log.file == nullptr ? RC_OPEN_FAILED : ReadSampleLogHeader(log.file, header);
  if (info.code != RC_OK) return;
  SetIdentity(header, info.log);
  info.log.frames = header.frameCount;
  info.log.sampleRate = header.sampleRate;
  info.log.pointCount = header.pointCount;
  GroupInfo group = SampleLogGroup(header);
  group.output = LogOutputName(path);
  info.outputs.push_back(group.output);
  const std::uint64_t frameBytes = FrameBytes(header);
  const std::uint64_t size = CaptureFileSize(log.file);
  // The first frame's first sample sets the first time.
  std::array<std::uint8_t, kSampleLogFirstSampleIndex + 4> first{};
  if (header.frameCount > 0 && frameBytes > 0 && header.dataOffset >= 0 &&
      platform::ReadAt(log.file, static_cast<std::uint64_t>(header.dataOffset), first.data(), first.size()) ==
          first.size()) {
    group.firstTime = SampleIndexTime(platform::LoadU32(first.data(), kSampleLogFirstSampleIndex), header.sampleRate);
    for (ChannelInfo& channel : group.channels) channel.firstTime = group.firstTime;
  }
  // As for a measurement log, with the seek to a negative offset failing first.
  if (header.dataOffset < 0) {
    info.code = RC_READ_FAILED;
  } else if (header.frameCount > 0 && frameBytes == 0) {
    info.code = RC_BAD_WAVEFORM_PARAMETER;
  } else if (header.frameCount > 0 &&
             static_cast<std::uint64_t>(header.dataOffset) + frameBytes * header.frameCount > size) {
    info.code = RC_READ_FAILED;
    AddWarning(info, WarningKind::PastTheEnd, group.name);
  }
  info.groups.push_back(std::move(group));
}

void WarnOfLongGroups(CaptureInfo& info) {
  for (const GroupInfo& group : info.groups) {
    if (group.rowsKnown && group.rows > kSpreadsheetRows) AddWarning(info, WarningKind::TooManyRows, group.name);
  }
}

// ---------------------------------------------------------------- streaming

// The buffers of one piece: times, and per column its values, codes or
// levels and, for a channel of its own time base, its times.
struct PieceBuffers {
  std::vector<double> times;
  std::vector<std::vector<double>> values;
  std::vector<std::vector<double>> ownTimes;
  std::vector<std::vector<std::uint16_t>> codes;
  std::vector<std::vector<std::uint8_t>> levels;
  std::vector<std::uint8_t> raw;  // bytes read for one column
  SamplePiece piece;

  PieceBuffers(const GroupInfo& group, const std::vector<std::size_t>& channels, std::size_t rows)
      : times(rows), values(channels.size()), ownTimes(channels.size()), codes(channels.size()),
        levels(channels.size()) {
    piece.columns.resize(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const ChannelInfo& channel = group.channels[channels[c]];
      values[c].resize(rows);
      if (channel.ownTimeBase) ownTimes[c].resize(rows);
      if (group.kind == GroupKind::Digital) levels[c].resize(rows);
      else if (channel.scaled) codes[c].resize(rows);
      piece.columns[c].channel = channels[c];
    }
  }

  // Points the piece's spans at the first `rows` entries.
  const SamplePiece& Piece(std::uint64_t firstRow, std::size_t rows) {
    piece.firstRow = firstRow;
    piece.rows = rows;
    piece.times = std::span<const double>(times.data(), rows);
    for (std::size_t c = 0; c < piece.columns.size(); ++c) {
      ChannelColumn& column = piece.columns[c];
      column.values = std::span<const double>(values[c].data(), rows);
      column.times = ownTimes[c].empty() ? piece.times : std::span<const double>(ownTimes[c].data(), rows);
      column.codes = codes[c].empty() ? std::span<const std::uint16_t>() : std::span<const std::uint16_t>(codes[c].data(), rows);
      column.levels = levels[c].empty() ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(levels[c].data(), rows);
    }
    return piece;
  }
};

// Reads `bytes` bytes at `offset` into `raw`; false when the file holds fewer.
bool ReadBytes(std::FILE* file, std::uint64_t offset, std::size_t bytes, std::vector<std::uint8_t>& raw) {
  if (raw.size() < bytes) raw.resize(bytes);
  return platform::ReadAt(file, offset, raw.data(), bytes) == bytes;
}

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

// Fills column c of the rows [first, first + rows) of a waveform group.
bool FillWaveformColumn(const WaveformSource& source, const GroupInfo& group, const ChannelInfo& channel,
                        std::size_t c, std::uint64_t first, std::size_t rows, PieceBuffers& buffers) {
  const std::uint64_t offset = source.BlockOffset(BlockOf(source.waveform, group.kind, channel.number));
  std::vector<double>& values = buffers.values[c];
  if (group.kind == GroupKind::Digital) {
    const std::uint64_t firstByte = first / 8;
    const std::size_t bytes = static_cast<std::size_t>((first + rows - 1) / 8 - firstByte + 1);
    if (!ReadBytes(source.input.file, offset + firstByte, bytes, buffers.raw)) return false;
    for (std::size_t i = 0; i < rows; ++i) {
      const std::uint64_t row = first + i;
      const auto level = static_cast<std::uint8_t>((buffers.raw[row / 8 - firstByte] >> (row % 8)) & 1u);
      buffers.levels[c][i] = level;
      values[i] = level;
    }
    return true;
  }
  // Rows past the channel's own record (a math channel shorter than its group) have no value.
  const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(rows, channel.rows > first ? channel.rows - first : 0));
  const int sampleBytes = SampleBytesOf(source.waveform, group.kind);
  if (held > 0 && !ReadBytes(source.input.file, offset + first * static_cast<std::uint64_t>(sampleBytes),
                             held * static_cast<std::size_t>(sampleBytes), buffers.raw)) {
    return false;
  }
  for (std::size_t i = 0; i < rows; ++i) {
    const bool has = i < held;
    const unsigned code = has ? SampleCode(buffers.raw.data(), sampleBytes, static_cast<std::int64_t>(i)) : 0;
    buffers.codes[c][i] = static_cast<std::uint16_t>(code);
    values[i] = has ? CodeValue(static_cast<int>(code), channel.centreCode, channel.voltsPerDivision,
                                channel.codesPerDivision, channel.offset)
                    : kNoValue;
    if (channel.ownTimeBase) {
      buffers.ownTimes[c][i] =
          has ? RowTime(channel.firstTime, channel.sampleInterval, static_cast<std::int64_t>(first + i)) : kNoValue;
    }
  }
  return true;
}

ResultCode StreamWaveform(const char* path, const CaptureInfo& info, const GroupInfo& group, const SampleRequest& request,
                          const std::vector<std::size_t>& channels, std::uint64_t first, std::uint64_t last,
                          PieceBuffers& buffers, const SampleConsumer& consume) {
  const WaveformSource source(path, info.layout);
  if (source.code != RC_OK) return source.code;
  for (std::uint64_t row = first; row < last;) {
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(last - row, request.rowsPerPiece));
    for (std::size_t i = 0; i < rows; ++i) {
      buffers.times[i] = RowTime(group.firstTime, group.sampleInterval, static_cast<std::int64_t>(row + i));
    }
    for (std::size_t c = 0; c < channels.size(); ++c) {
      if (!FillWaveformColumn(source, group, group.channels[channels[c]], c, row, rows, buffers)) {
        return RC_READ_FAILED;
      }
    }
    if (!consume(buffers.Piece(row, rows))) return RC_OK;
    row += rows;
  }
  return RC_OK;
}

ResultCode StreamMeasureLog(const char* path, const SampleRequest& request,
                            const std::vector<std::size_t>& channels, std::uint64_t first, std::uint64_t last,
                            PieceBuffers& buffers, const SampleConsumer& consume) {
  LogFile log(path);
  MeasureLogHeader header;
  if (log.file == nullptr) return RC_OPEN_FAILED;
  if (const ResultCode code = ReadMeasureLogHeader(log.file, header); code != RC_OK) return code;
  const std::uint64_t values = static_cast<std::uint64_t>(header.traceCount);
  const std::uint64_t recordBytes = values * kMeasureLogValueBytes;
  for (std::uint64_t row = first; row < last;) {
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(last - row, request.rowsPerPiece));
    if (!ReadBytes(log.file, kMeasureLogRecordsOffset + row * recordBytes, static_cast<std::size_t>(rows * recordBytes),
                   buffers.raw)) {
      return RC_READ_FAILED;
    }
    for (std::size_t i = 0; i < rows; ++i) buffers.times[i] = RecordTime(row + i, header.logIntervalMs);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const std::size_t j = channels[c];  // the j-th column holds the j-th value of a record
      for (std::size_t i = 0; i < rows; ++i) {
        buffers.values[c][i] =
            j < values ? static_cast<double>(platform::LoadF32(buffers.raw.data(), (i * values + j) * kMeasureLogValueBytes))
                       : kNoValue;
      }
    }
    if (!consume(buffers.Piece(row, rows))) return RC_OK;
    row += rows;
  }
  return RC_OK;
}

// Visits the frames of a sample log in order: visit(frame) with each frame's
// bytes; false from visit stops. RC_READ_FAILED when a frame is cut short.
template <typename Visit>
ResultCode ForEachFrame(std::FILE* file, const SampleLogHeader& header, std::uint64_t frameBytes,
                        std::vector<std::uint8_t>& chunk, Visit visit) {
  if (header.dataOffset < 0) return RC_READ_FAILED;
  if (frameBytes == 0) return header.frameCount == 0 ? RC_OK : RC_BAD_WAVEFORM_PARAMETER;
  const std::uint64_t framesPerRead = std::max<std::uint64_t>(1, kFrameReadBytes / frameBytes);
  for (std::uint64_t frame = 0; frame < header.frameCount;) {
    const std::uint64_t count = std::min<std::uint64_t>(framesPerRead, header.frameCount - frame);
    const std::uint64_t offset = static_cast<std::uint64_t>(header.dataOffset) + frame * frameBytes;
    if (!ReadBytes(file, offset, static_cast<std::size_t>(count * frameBytes), chunk)) return RC_READ_FAILED;
    for (std::uint64_t f = 0; f < count; ++f) {
      if (!visit(chunk.data() + f * frameBytes)) return RC_OK;
    }
    frame += count;
  }
  return RC_OK;
}

ResultCode StreamSampleLog(const char* path, const std::vector<std::size_t>& channels,
                           std::uint64_t first, std::uint64_t last, PieceBuffers& buffers,
                           const SampleConsumer& consume) {
  LogFile log(path);
  SampleLogHeader header;
  InitSampleLogHeader(header);
  if (log.file == nullptr) return RC_OPEN_FAILED;
  if (const ResultCode code = ReadSampleLogHeader(log.file, header); code != RC_OK) return code;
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
    buffers.times[filled] = SampleIndexTime(std::uint64_t{firstIndex} + i, header.sampleRate);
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
  const ResultCode code = ForEachFrame(log.file, header, FrameBytes(header), chunk, [&](const std::uint8_t* frame) {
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

CaptureInfo ReadCaptureInfo(const char* path) {
  CaptureInfo info;
  const InputKind kind = RecogniseInput(path);
  info.family = kind.family;
  info.layout = kind.layout;
  info.code = kind.code;
  if (info.code != RC_OK) return info;
  try {
    switch (info.family) {
      case FAMILY_WAVEFORM: ReadWaveformInfo(path, info); break;
      case FAMILY_MEASURE_LOG: ReadMeasureLogInfo(path, info); break;
      case FAMILY_SAMPLE_LOG: ReadSampleLogInfo(path, info); break;
      case FAMILY_UNKNOWN: break;
    }
  } catch (const std::bad_alloc&) {
    info.code = RC_MALLOC_FAILED;
  }
  WarnOfLongGroups(info);
  return info;
}

ResultCode CountGroupRows(const char* path, CaptureInfo& info, std::size_t group) {
  if (group >= info.groups.size()) return RC_BAD_WAVEFORM_PARAMETER;
  GroupInfo& counted = info.groups[group];
  if (counted.rowsKnown) return RC_OK;
  LogFile log(path);
  SampleLogHeader header;
  InitSampleLogHeader(header);
  if (log.file == nullptr) return RC_OPEN_FAILED;
  if (const ResultCode code = ReadSampleLogHeader(log.file, header); code != RC_OK) return code;
  std::uint64_t rows = 0;
  std::vector<std::uint8_t> chunk;
  const ResultCode code = ForEachFrame(log.file, header, FrameBytes(header), chunk, [&](const std::uint8_t* frame) {
    rows += FrameSampleCount(frame);
    return true;
  });
  if (code != RC_OK) return code;
  counted.rows = rows;
  counted.rowsKnown = true;
  for (ChannelInfo& channel : counted.channels) channel.rows = rows;
  WarnOfLongGroups(info);
  return RC_OK;
}

RowRange RowsInTimeWindow(const GroupInfo& group, double from, double to) {
  if (!group.uniformTimes) return {};
  const std::uint64_t rows = group.rows;
  const double interval = group.sampleInterval;
  // A group without a time base has every row at its first time.
  if (interval == 0.0) return group.firstTime >= from && group.firstTime <= to ? RowRange{0, rows} : RowRange{0, 0};
  // The rows' own times (monotonic in the row) decide: the first row for
  // which `past` holds, by halving [0, rows].
  const auto firstWhere = [&](auto past) {
    std::uint64_t low = 0, high = rows;
    while (low < high) {
      const std::uint64_t middle = low + (high - low) / 2;
      if (past(RowTime(group.firstTime, interval, static_cast<std::int64_t>(middle)))) high = middle;
      else low = middle + 1;
    }
    return low;
  };
  RowRange range;
  if (interval > 0) {
    range.first = firstWhere([&](double t) { return t >= from; });
    range.last = firstWhere([&](double t) { return t > to; });
  } else {
    range.first = firstWhere([&](double t) { return t <= to; });
    range.last = firstWhere([&](double t) { return t < from; });
  }
  return range.first < range.last ? range : RowRange{0, 0};
}

ResultCode StreamSamples(const char* path, const CaptureInfo& info, const SampleRequest& request,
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
  try {
    PieceBuffers buffers(group, channels, static_cast<std::size_t>(std::min<std::uint64_t>(request.rowsPerPiece, last - first)));
    switch (info.family) {
      case FAMILY_WAVEFORM: return StreamWaveform(path, info, group, request, channels, first, last, buffers, consume);
      case FAMILY_MEASURE_LOG: return StreamMeasureLog(path, request, channels, first, last, buffers, consume);
      case FAMILY_SAMPLE_LOG: return StreamSampleLog(path, channels, first, last, buffers, consume);
      case FAMILY_UNKNOWN: break;
    }
  } catch (const std::bad_alloc&) {
    return RC_MALLOC_FAILED;
  }
  return RC_UNKNOWN_FILE;
}

const char* FamilyName(InputFamily family) {
  switch (family) {
    case FAMILY_WAVEFORM: return "waveform";
    case FAMILY_MEASURE_LOG: return "measurement-log";
    case FAMILY_SAMPLE_LOG: return "sample-log";
    case FAMILY_UNKNOWN: break;
  }
  return "unknown";
}

const char* LayoutName(WaveformLayout layout) {
  switch (layout) {
    case LAYOUT_LEGACY: return "legacy";
    case LAYOUT_V2: return "version2";
    case LAYOUT_V3: return "version3";
    case LAYOUT_MARKED: return "marked";
  }
  return "legacy";
}

}  // namespace capture
