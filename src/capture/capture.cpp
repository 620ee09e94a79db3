/*
 * Describes a capture without converting it: its groups and channels, their times and scales, the
 * output names, a result code and warnings. OpenCaptureReader recognises the file and decodes its
 * header, and ReadCaptureInfo passes the reader to the routine for its family, then makes channel
 * names unique and flags long groups. Sample logs leave their row count open until CountGroupRows
 * walks the frames. RowsInTimeWindow turns a time span into a row range from a group's times
 * alone, without touching the file.
 */
#include "capture/capture.h"

#include "platform/output_names.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <new>

#include "capture/capture_source.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "loggers/sample_time.h"
#include "base/byte_order.h"
#include "platform/platform.h"
#include "text/number_text.h"
#include "waveform/csv_writer.h"
#include "waveform/layouts.h"
#include "waveform/time_base.h"
#include "waveform/waveform.h"
#include "waveform/waveform_input.h"

namespace capture {

namespace {

using detail::BlocksPerFrame;
using detail::ForEachFrame;
using detail::FrameBytes;
using detail::JobOptions;

// A negative length counts as no rows.
std::uint64_t RowsOf(std::int32_t length) { return length < 0 ? 0 : static_cast<std::uint64_t>(length); }
// Unlike RowsOf, reads the same bits as unsigned, so -1 means 4294967295 rows. MathGroup uses it
// for F1 to F4.
std::uint64_t UnsignedRowsOf(std::int32_t length) { return static_cast<std::uint32_t>(length); }

// "CH1", "D15": a prefix and a number.
std::string Numbered(const char* prefix, int number) {
  std::string name(prefix);
  numtext::AppendInt(name, number);
  return name;
}

// The result is a view into the path, so it must not outlive it.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// A text slot of a header record, up to its first NUL.
template <std::size_t N>
std::string SlotText(const char (&slot)[N]) {
  // A slot filled to its last character has no NUL and is taken whole.
  return std::string(slot, std::find(slot, slot + N, '\0'));
}

// The group whose block `target` is.
GroupKind GroupOfBlock(const DecodedWaveform& waveform, const SampleBlock* target) {
  // Blocks are matched by address, so the target must point into this very waveform object;
  // against a copy nothing would match and the answer would be Analog.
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

// Only waveform groups are passed in, so the default serves analog.
const char* TraceFileSuffix(GroupKind kind) {
  switch (kind) {
    case GroupKind::Digital: return names::kDigitalTraceSuffix;
    case GroupKind::Math: return names::kMathTraceSuffix;
    default: return names::kAnalogTraceSuffix;
  }
}

// The values are copied, so a later change to the group's times or rows has to be repeated on its
// channels.
void SetTimeBase(ChannelInfo& channel, const GroupInfo& group) {
  channel.rows = group.rows;
  channel.firstTime = group.firstTime;
  channel.sampleInterval = group.sampleInterval;
}

// An analog or math channel: volts from codes centred on the code width's middle.
template <typename Channel>
ChannelInfo VoltageChannel(std::string name, int number, const Channel& c, int sampleBytes, double codesPerDivision) {
  // The number is the zero-based index, while the name comes ready made from the caller: CH1 has
  // number 0.
  ChannelInfo channel{.name = std::move(name), .unit = "V", .number = number};
  channel.scaled = true;
  channel.voltsPerDivision = c.scaleShown;
  channel.offset = c.offsetShown;
  channel.centreCode = CentreCode(sampleBytes);
  channel.storedScale = c.voltsPerDivision;
  channel.storedOffset = c.offsetVolts;
  channel.codesPerDivision = codesPerDivision;
  // The step follows the shown scale, not the stored one: 1 V per division at 25 codes per
  // division gives 0.04 V per code.
  channel.codeStep = c.scaleShown / codesPerDivision;
  return channel;
}

// A group of one time base, without channels yet.
template <typename Trace>
GroupInfo TimedGroup(GroupKind kind, const Trace& trace) {
  GroupInfo group;
  group.kind = kind;
  group.rows = RowsOf(trace.recordLength);
  group.firstTime = trace.firstTime;
  group.sampleInterval = trace.sampleInterval;
  return group;
}

GroupInfo AnalogGroup(const AnalogTrace& analog) {
  GroupInfo group = TimedGroup(GroupKind::Analog, analog);
  for (int k = 0; k < 4; ++k) {
    const AnalogChannel& c = analog.channels[k];
    // Disabled channels are left out, so a position in group.channels is not a channel number;
    // with only CH3 enabled, position 0 holds number 2.
    if (!c.enabled) continue;
    ChannelInfo channel = VoltageChannel(Numbered("CH", k + 1), k, c, analog.sampleBytes, c.codesPerDivision);
    SetTimeBase(channel, group);
    group.channels.push_back(channel);
  }
  return group;
}

GroupInfo DigitalGroup(const DigitalTrace& digital) {
  GroupInfo group = TimedGroup(GroupKind::Digital, digital);
  for (int j = 0; j < 16; ++j) {
    if (!digital.lines[j].enabled) continue;
    ChannelInfo channel;
    // Digital lines are named from zero, so here name and number agree.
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
    // The group borrows the interval of its first enabled channel. With F2 and F4 enabled it is
    // F2's, while F4 keeps its own interval in its ChannelInfo.
    if (first) group.sampleInterval = c.sampleInterval;
    first = false;
    ChannelInfo channel = VoltageChannel(single ? std::string("Math") : Numbered("F", k + 1), k, c, math.sampleBytes,
                                         math.codesPerDivision);
    // Tells users of F1 to F4 to go by the channel's rows and interval, which can differ from the
    // group's.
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
  // One warning per kind and group is enough: several blocks of a group may be missing, and
  // WarnOfLongGroups can run again on the same info after a count.
  for (const Warning& warning : info.warnings) {
    if (warning.kind == kind && warning.group == group) return;
  }
  info.warnings.push_back({kind, group});
}

// Names the groups whose blocks the rest of the file cannot hold.
void WarnOfMissingBlocks(const CaptureReader& source, CaptureInfo& info) {
  // Taking the smaller value keeps the unsigned subtraction from wrapping: a 1000 byte file with a
  // 2048 byte header leaves 0 bytes.
  std::uint64_t available = source.input.size - std::min(source.input.size, source.headerBytes);
  bool short_ = false;
  for (const BlockRead& block : source.blocks) {
    // Blocks follow one another, so once one does not fit, the later ones count as missing too.
    // With 100 bytes left and blocks of 60, 50 and 10, the first leaves 40, the second fails, and
    // the third is reported although 10 bytes would fit.
    short_ = short_ || block.size > UINT32_MAX || block.size > available;
    if (!short_) available -= block.size;
    else AddWarning(info, WarningKind::PastTheEnd, GroupName(GroupOfBlock(source.waveform, block.target)));
  }
  if (short_) info.code = RC_READ_FAILED;
}

void ReadWaveformInfo(const char* path, const CaptureReader& source, CaptureInfo& info) {
  ConversionOptions options = JobOptions();
  const std::string base = MakeBaseName(options, path);
  for (TraceGroup trace : TraceFileOrder(info.layout)) {
    // Groups are listed in the order of the trace files, and only those that would have a file.
    if (!HasTraceFile(source.waveform, trace)) continue;
    GroupInfo group = WaveformGroup(source.waveform, trace);
    group.name = GroupName(group.kind);
    group.output = names::ClassicTraceName(base, TraceFileSuffix(group.kind));
    info.outputs.push_back(group.output);
    info.groups.push_back(std::move(group));
  }
  if (source.code != RC_OK) {
    // A header cut short, or rows that no block backs beyond the file's size.
    info.code = source.code;
    AddWarning(info, WarningKind::PastTheEnd, "");
  } else {
    // Block sizes are checked only after the header decoded cleanly, since a failed decode already
    // gives its own code and an unnamed warning.
    WarnOfMissingBlocks(source, info);
  }
  // A capture the reader refuses gets no file at all.
  if (info.code != RC_OK) info.outputs.clear();
  // Groups stay listed even when the code is an error; only the outputs were dropped. A decoder
  // that consumed no header bytes adds no such warning.
  if (info.groups.empty() && source.headerBytes > 0) {
    AddWarning(info, WarningKind::NothingToWrite, "");
    // A conversion that writes no trace file has converted nothing.
    if (info.code == RC_OK) info.code = NoTraceFileCode(info.layout);
  }
}

std::string LogOutputName(const char* path) {
  // When no log name can be derived, the file name without its folder gets .csv appended: logs/run
  // gives run.csv.
  const std::string name = names::LogCsvName(path);
  return name.empty() ? std::string(FileNameOf(path)) + ".csv" : name;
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
    channel.singlePrecision = true;
    channel.measureType = SlotText(header.measureType[k]);
    channel.measureSource = SlotText(header.measureSource1[k]);
    // A measurement between two sources shows both: C1 and C2 become C1-C2.
    if (header.measureSource2[k][0] != '\0') {
      channel.measureSource += '-';
      channel.measureSource += SlotText(header.measureSource2[k]);
    }
    SetTimeBase(channel, group);
    group.channels.push_back(channel);
  }
  return group;
}

void ReadMeasureLogInfo(const char* path, const CaptureReader& reader, CaptureInfo& info) {
  info.code = reader.code;
  // A header that failed to read yields neither groups nor outputs.
  if (info.code != RC_OK) return;
  const MeasureLogHeader& header = reader.measureLog;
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
  // No points passes both checks, so an empty log is fine. The product is formed in 64 bits so
  // that it does not wrap at 32. Unlike a refused waveform, a short log keeps its output listed.
  if (header.pointCount > 0 && recordBytes == 0) {
    info.code = RC_BAD_WAVEFORM_PARAMETER;
  } else if (header.pointCount > 0 &&
             kMeasureLogRecordsOffset + recordBytes * header.pointCount > reader.input.size) {
    info.code = RC_READ_FAILED;
    AddWarning(info, WarningKind::PastTheEnd, group.name);
  }
  info.groups.push_back(std::move(group));
}

GroupInfo SampleLogGroup(const SampleLogHeader& header) {
  GroupInfo group;
  group.name = GroupName(GroupKind::LogChannels);
  group.kind = GroupKind::LogChannels;
  // Each frame carries its own sample count, so the total is known only after CountGroupRows has
  // walked them.
  group.rowsKnown = false;
  // Makes RowsInTimeWindow decline this group, because its row times cannot be computed from a
  // first time and an interval.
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
    // The stored scale is already the step of one code, so a divisor of 1 keeps scale and step
    // consistent.
    channel.codesPerDivision = 1;
    channel.codeStep = c.codeStep;
    SetTimeBase(channel, group);
    group.channels.push_back(channel);
  }
  return group;
}

void ReadSampleLogInfo(const char* path, const CaptureReader& reader, CaptureInfo& info) {
  info.code = reader.code;
  if (info.code != RC_OK) return;
  const SampleLogHeader& header = reader.sampleLog;
  SetIdentity(header, info.log);
  info.log.frames = header.frameCount;
  info.log.sampleRate = header.sampleRate;
  info.log.pointCount = header.pointCount;
  GroupInfo group = SampleLogGroup(header);
  group.output = LogOutputName(path);
  info.outputs.push_back(group.output);
  const std::uint64_t frameBytes = FrameBytes(header);
  const std::uint64_t size = reader.input.size;
  // The first frame's first sample sets the first time.
  std::array<std::uint8_t, kSampleLogFirstSampleIndex + 4> first{};
  // The sign test comes before the cast, which would turn a negative offset into a huge position.
  // If the frame cannot be read in full, the first time stays that of sample index 0.
  if (header.frameCount > 0 && frameBytes > 0 && header.dataOffset >= 0 &&
      reader.ReadAt(static_cast<std::uint64_t>(header.dataOffset), first.data(), first.size()) ==
          first.size()) {
    group.firstTime = SampleIndexTime(platform::LoadU32(first.data(), kSampleLogFirstSampleIndex), header.sampleRate);
    // The channels copied the group's provisional first time in SampleLogGroup, so they need the
    // new one as well.
    for (ChannelInfo& channel : group.channels) channel.firstTime = group.firstTime;
  }
  // As for a measurement log, with the seek to a negative offset failing first.
  if (header.dataOffset < 0) {
    // This test must stay first: in the unsigned sum below, an offset of -1 would wrap and could
    // pass as fitting the file.
    info.code = RC_READ_FAILED;
  } else if (header.frameCount > 0 && frameBytes == 0) {
    info.code = RC_BAD_WAVEFORM_PARAMETER;
  } else if (header.frameCount > 0 &&
             static_cast<std::uint64_t>(header.dataOffset) + frameBytes * header.frameCount > size) {
    // The needed end is the data offset plus all frames: an offset of 1000 with 10 frames of 500
    // bytes requires 6000 bytes.
    info.code = RC_READ_FAILED;
    AddWarning(info, WarningKind::PastTheEnd, group.name);
  }
  info.groups.push_back(std::move(group));
}

// Each channel's unique name: its name, with "_2", "_3" after a name the group has had already.
void NameUniquely(GroupInfo& group) {
  for (std::size_t c = 0; c < group.channels.size(); ++c) {
    ChannelInfo& channel = group.channels[c];
    // Looks only at the channels before this one, whose unique names are already final.
    const auto taken = [&](const std::string& name) {
      return std::any_of(group.channels.begin(), group.channels.begin() + static_cast<std::ptrdiff_t>(c),
                         [&](const ChannelInfo& before) { return before.uniqueName == name; });
    };
    channel.uniqueName = channel.name;
    // Suffixed names are checked as well: A, A and A_2 become A, A_2 and A_2_2. The loop ends
    // because only finitely many names are taken.
    for (int n = 2; taken(channel.uniqueName); ++n) {
      channel.uniqueName = channel.name + "_";
      numtext::AppendInt(channel.uniqueName, n);
    }
  }
}

void WarnOfLongGroups(CaptureInfo& info) {
  for (const GroupInfo& group : info.groups) {
    // A group not yet counted is skipped here and checked again by CountGroupRows.
    if (group.rowsKnown && group.rows > kSpreadsheetRows) AddWarning(info, WarningKind::TooManyRows, group.name);
  }
}

}  // namespace

// Returns a reader even on failure; the caller has to look at its code before using the decoded
// header.
std::unique_ptr<CaptureReader> OpenCaptureReader(const char* path) {
  auto reader = std::make_unique<CaptureReader>();
  std::FILE* file = nullptr;
  reader->kind = RecogniseOpenedInput(path, file);
  // Stored before the code is checked, so that an early return still carries the handle.
  reader->input.file = file;
  reader->code = reader->kind.code;
  if (reader->code != RC_OK) return reader;
  reader->input.size = platform::FileBytes(file);
  // Files up to this size are kept in memory whole.
  if (reader->input.size <= CaptureReader::kHeldFileBytes) {
    reader->held.resize(static_cast<std::size_t>(reader->input.size));
    // The second resize trims the buffer to the bytes actually read, in case fewer arrive than the
    // size promised.
    reader->held.resize(platform::ReadAt(file, 0, reader->held.data(), reader->held.size()));
    reader->holdsFile = true;
  }
  switch (reader->kind.family) {
    case FAMILY_WAVEFORM:
      reader->code = HeaderDecoderOf(reader->kind.layout)(reader->input, JobOptions(), reader->waveform, reader->blocks);
      // What the decoder consumed marks where the sample blocks begin; WarnOfMissingBlocks
      // measures from there.
      reader->headerBytes = reader->input.consumed;
      break;
    case FAMILY_MEASURE_LOG:
      InitMeasureLogHeader(reader->measureLog);
      reader->code = ReadMeasureLogHeader(file, reader->measureLog);
      break;
    case FAMILY_SAMPLE_LOG:
      InitSampleLogHeader(reader->sampleLog);
      reader->code = ReadSampleLogHeader(file, reader->sampleLog);
      break;
    case FAMILY_UNKNOWN: break;
  }
  return reader;
}

CaptureInfo ReadCaptureInfo(const char* path, std::shared_ptr<const CaptureReader>& reader) {
  CaptureInfo info;
  try {
    std::unique_ptr<CaptureReader> opened = OpenCaptureReader(path);
    info.family = opened->kind.family;
    info.layout = opened->kind.layout;
    // This is the recogniser's code only. A header that failed to decode is reported by the
    // family's routine, which takes over reader->code.
    info.code = opened->kind.code;
    if (info.code == RC_OK) {
      switch (info.family) {
        case FAMILY_WAVEFORM: ReadWaveformInfo(path, *opened, info); break;
        case FAMILY_MEASURE_LOG: ReadMeasureLogInfo(path, *opened, info); break;
        case FAMILY_SAMPLE_LOG: ReadSampleLogInfo(path, *opened, info); break;
        case FAMILY_UNKNOWN: break;
      }
    }
    for (GroupInfo& group : info.groups) NameUniquely(group);
    // Handing the reader over is the last step, so if memory runs out earlier the caller's pointer
    // is left as it was. The caller gets a reader for a failed header too.
    reader = std::move(opened);
  } catch (const std::bad_alloc&) {
    info.code = RC_MALLOC_FAILED;
  }
  WarnOfLongGroups(info);
  return info;
}

CaptureInfo ReadCaptureInfo(const char* path) {
  // The reader is dropped on return, for callers that need only the description.
  std::shared_ptr<const CaptureReader> reader;
  return ReadCaptureInfo(path, reader);
}

ResultCode CountGroupRows(const CaptureReader& reader, CaptureInfo& info, std::size_t group) {
  if (group >= info.groups.size()) return RC_BAD_WAVEFORM_PARAMETER;
  GroupInfo& counted = info.groups[group];
  // A known count returns before the reader is looked at, so asking again costs nothing.
  if (counted.rowsKnown) return RC_OK;
  if (reader.code != RC_OK) return reader.code;
  if (reader.kind.family != FAMILY_SAMPLE_LOG) return RC_UNKNOWN_FILE;
  std::uint64_t rows = 0;
  std::vector<std::uint8_t> chunk;
  const SampleLogHeader& header = reader.sampleLog;
  const ResultCode code = ForEachFrame(reader, header, FrameBytes(header), chunk, [&](const std::uint8_t* frame) {
    rows += FrameSampleCount(frame);
    return true;
  });
  // The info is changed only after a complete walk; a failed one leaves the group uncounted, and
  // the call can be repeated.
  if (code != RC_OK) return code;
  counted.rows = rows;
  counted.rowsKnown = true;
  for (ChannelInfo& channel : counted.channels) channel.rows = rows;
  WarnOfLongGroups(info);
  return RC_OK;
}

TimeWindow::TimeWindow(double start, double end, double interval) {
  // Widens the window by a millionth of an interval on each side, so that rounding does not lose a
  // row lying on a bound: 0.001 s gives 1e-9 s. An infinite interval would make the slack
  // infinite, so it gets none.
  const double slack = std::isfinite(interval) ? std::fabs(interval) * 1e-6 : 0.0;
  from = start - slack;
  to = end + slack;
}

ResultCode CountGroupRows(const char* path, CaptureInfo& info, std::size_t group) {
  // These checks repeat those of the other overload so that a bad index or a known count does not
  // open the file.
  if (group >= info.groups.size()) return RC_BAD_WAVEFORM_PARAMETER;
  if (info.groups[group].rowsKnown) return RC_OK;
  try {
    // The temporary reader lives until the count has finished, then is destroyed.
    return CountGroupRows(*OpenCaptureReader(path), info, group);
  } catch (const std::bad_alloc&) {
    return RC_MALLOC_FAILED;
  }
}

RowRange RowsInTimeWindow(const GroupInfo& group, double from, double to) {
  if (!group.uniformTimes) return {};
  const std::uint64_t rows = group.rows;
  const double interval = group.sampleInterval;
  const TimeWindow window(from, to, interval);
  // A group without a time base has every row at its first time.
  if (interval == 0.0) return window.Holds(group.firstTime) ? RowRange{0, rows} : RowRange{0, 0};
  // The rows' own times (monotonic in the row) decide: the first row for
  // which `past` holds, by halving [0, rows].
  const auto firstWhere = [&](auto past) {
    // Rows below low fail the test and rows from high on pass it, so the two meet at the first
    // passing row, or at the row count if none passes. It relies on the test never turning false
    // again in a later row. Halving the difference avoids overflow in low + high.
    std::uint64_t low = 0, high = rows;
    while (low < high) {
      const std::uint64_t middle = low + (high - low) / 2;
      if (past(RowTime(group.firstTime, interval, static_cast<std::int64_t>(middle)))) high = middle;
      else low = middle + 1;
    }
    return low;
  };
  RowRange range;
  // The last row is exclusive. Ten rows from 0 s at 0.1 s with a window of 0.25 to 0.5 give first
  // 3 and last 6, that is rows 3, 4 and 5.
  if (interval > 0) {
    range.first = firstWhere([&](double t) { return t >= window.from; });
    range.last = firstWhere([&](double t) { return t > window.to; });
  } else {
    // With a negative interval times fall as rows rise, so the window's end finds the first row
    // and its start the last.
    range.first = firstWhere([&](double t) { return t <= window.to; });
    range.last = firstWhere([&](double t) { return t < window.from; });
  }
  // An empty result takes one form, 0 to 0, wherever the window lies.
  return range.first < range.last ? range : RowRange{0, 0};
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

const char* LayoutName(WaveformLayout layout) { return LayoutInfo(layout).name; }

}  // namespace capture
