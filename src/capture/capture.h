// The capture model: what any input holds, in SI units, for programs rather
// than for the classic text. Facts come from the headers alone
// (ReadCaptureInfo); samples and times are streamed in pieces of rows
// (StreamSamples), so memory stays fixed whatever the capture's length.
//
// Values are volts for analog and math channels (the header's magnitudes
// applied), 0 or 1 for digital lines, and the log's own unit for log
// channels; times are seconds. Nothing here prints or parses text.
//
//   capture::CaptureInfo info = capture::ReadCaptureInfo(path);
//   if (info.code != RC_OK) ...;                        // what a conversion would end with
//   capture::SampleRequest request;
//   request.group = 0;                                  // info.groups[0]
//   request.channels = {0, 2};                          // its first and third channel
//   request.rows = capture::RowsInTimeWindow(info.groups[0], -1e-3, 1e-3);
//   ResultCode code = capture::StreamSamples(path, info, request, [&](const capture::SamplePiece& piece) {
//     // piece.times[i], piece.columns[c].values[i] for i < piece.rows
//     return true;                                      // false: stop here
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/recognise.h"
#include "base/result_code.h"
#include "waveform/decoded_waveform.h"

namespace capture {

// The kind of a group, and with it how its rows are timed and valued.
enum class GroupKind {
  Analog,       // "analog": CH1..CH4
  Digital,      // "digital": D0..D15, values 0 or 1
  Math,         // "math": "Math" (legacy) or F1..F4 (version layouts)
  LogTraces,    // "traces": the enabled traces of a measurement log
  LogChannels,  // "channels": the enabled channels of a sample log
};

inline constexpr std::uint64_t kAllRows = std::numeric_limits<std::uint64_t>::max();

// One column of a group, in file order.
struct ChannelInfo {
  std::string name;             // "CH1", "D0", "F1", "Math", a log's source ("CH1")
  // The name that tells it from the group's other channels, as the exports,
  // --channels and Python use it: `name`, with "_2", "_3" after a name the
  // group has had already (a measurement log that measures CH1 three times
  // has CH1, CH1_2 and CH1_3).
  std::string uniqueName{};
  std::string unit;             // "V" for analog and math; "" for digital lines; a log's unit text
  int number = 0;               // 0-based place among the group's possible channels (CH3: 2, D15: 15, trace 5: 4)
  bool scaled = false;          // whether the scale and offset below apply (analog, math, sample-log channels)
  double voltsPerDivision = 0;  // SI: the header's magnitude applied (a sample log's vertical scale as stored)
  double offset = 0;            // SI, subtracted after scaling (volts, or a sample log's unit)
  // A streamed value is CodeValue(code, centreCode, voltsPerDivision,
  // codesPerDivision, offset) (waveform/time_base.h); a sample log's is
  // SampleLogValue (loggers/sample_log.h), in its unit.

  // How the classic rows turn a code into a value, with the numbers as they
  // use them: (code - centreCode) * storedScale / codesPerDivision - storedOffset.
  // For the legacy and version layouts storedScale and storedOffset lack the
  // records' magnitudes; a sample log's codeStep is storedScale with
  // codesPerDivision 1.
  int centreCode = 0;
  double storedScale = 0;
  double storedOffset = 0;
  double codesPerDivision = 1;
  // The value one code stands for (SI: volts, or a sample log's unit): what
  // a value is known to. 0 for channels without codes.
  double codeStep = 0;
  // Whether the values were stored as 32-bit floats (a measurement log's).
  bool singlePrecision = false;

  // The channel's time base: its group's, except for a math channel of the
  // version layouts (ownTimeBase), whose rows, first time and interval are
  // its own (its rows past `rows` stream as NaN).
  bool ownTimeBase = false;
  std::uint64_t rows = 0;
  double firstTime = 0;
  double sampleInterval = 0;

  // A measurement log's trace: its measurement ("Vpp") and sources ("CH1", "CH1-CH2").
  std::string measureType{};
  std::string measureSource{};
};

// The name a channel is shown and chosen by: its unique name once the model
// has given it one.
inline const std::string& ShownName(const ChannelInfo& channel) {
  return channel.uniqueName.empty() ? channel.name : channel.uniqueName;
}

struct GroupInfo {
  std::string name;  // "analog", "digital", "math", "traces", "channels"
  GroupKind kind = GroupKind::Analog;
  // Rows the classic file gets. A sample log's rows are known only after
  // its frames were read (CountGroupRows); until then rowsKnown is false.
  std::uint64_t rows = 0;
  bool rowsKnown = true;
  // Row i is at firstTime + i * sampleInterval when uniformTimes; a sample
  // log's rows follow each frame's first sample index instead. A math group
  // of the version layouts takes the time base of its first channel here.
  bool uniformTimes = true;
  double firstTime = 0;
  double sampleInterval = 0;
  std::vector<ChannelInfo> channels;
  std::string output;  // the classic file this group goes to ("NAME_Analog_Trace.csv", "NAME.csv")
};

// The dates of a log's header, as stored.
struct LogDate {
  std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// What a measurement log or a sample log says about itself.
struct LogInfo {
  std::int32_t fileVersion = 0;
  std::string modelNumber;
  std::string serialNumber;
  std::string softwareVersion;
  LogDate startTime;
  LogDate stopTime;              // measurement logs
  std::uint64_t records = 0;     // measurement logs
  double intervalSeconds = 0;    // measurement logs: between two records
  std::uint64_t frames = 0;      // sample logs
  double sampleRate = 0;         // sample logs: samples per second
  std::int32_t pointCount = 0;   // sample logs: the header's point count, as stored
};

enum class WarningKind {
  TooManyRows,   // a group has more rows than a spreadsheet holds (kSpreadsheetRows)
  PastTheEnd,    // a group or the records are announced longer than the file
  NothingToWrite // no group enabled: a conversion writes no file
};
inline constexpr std::uint64_t kSpreadsheetRows = 1048576;

struct Warning {
  WarningKind kind;
  std::string group;  // the group's name, or "" for the whole file
};

struct CaptureInfo {
  InputFamily family = FAMILY_UNKNOWN;
  WaveformLayout layout = LAYOUT_LEGACY;  // waveforms only
  // What a conversion of the file would end with, as far as the headers
  // tell: RC_OK, or RC_OPEN_FAILED, RC_READ_FAILED (short file),
  // RC_UNKNOWN_FILE, RC_BAD_WAVEFORM_PARAMETER (counts against flags).
  ResultCode code = RC_OK;
  std::vector<GroupInfo> groups;     // the groups a conversion writes, in the order it writes them
  LogInfo log;                       // logs only
  std::vector<std::string> outputs;  // file names a classic conversion writes, in order (none for a refused capture)
  std::vector<Warning> warnings;
};

// Reads the facts of `path` from its headers alone (a few kilobytes,
// whatever the file's size). Never fails: info.code tells what went wrong.
// The path is taken as the conversion job takes it: a bare file name without
// a folder is never a log there, so callers give full paths, as the command
// line does.
CaptureInfo ReadCaptureInfo(const char* path);

// An input opened once, with its header decoded (capture/capture_source.h).
struct CaptureReader;
// ReadCaptureInfo with the input kept open in `reader` (set whenever the
// file could be looked at) for CountGroupRows and StreamSamples: one open of
// the input serves the facts and every stream. A reader may serve streams on
// several threads at once.
CaptureInfo ReadCaptureInfo(const char* path, std::shared_ptr<const CaptureReader>& reader);

// Reads a sample log's frame headers to count the rows of `group`, setting
// rows and rowsKnown; nothing to do (RC_OK) for any other group.
ResultCode CountGroupRows(const char* path, CaptureInfo& info, std::size_t group);
ResultCode CountGroupRows(const CaptureReader& reader, CaptureInfo& info, std::size_t group);

// Rows [first, last) of a group.
struct RowRange {
  std::uint64_t first = 0;
  std::uint64_t last = kAllRows;
};

// A time window [from, to] (either end may be infinite) as rows `interval`
// apart meet it: a time within a millionth of the interval of an end lies
// inside, so that an end typed as a sample's time ("0.0005") takes the
// sample whose computed time differs from it in its last bits, and groups
// of the same timing get the same rows.
struct TimeWindow {
  double from;  // the ends, widened
  double to;
  TimeWindow(double start, double end, double interval);
  bool Holds(double time) const { return time >= from && time <= to; }
};

// The rows of a uniformly timed group whose times lie in the TimeWindow of
// [from, to] and its interval; an empty range when none do. A group without
// uniform times (a sample log) gives every row: such consumers keep the rows
// whose piece times the group's TimeWindow holds.
RowRange RowsInTimeWindow(const GroupInfo& group, double from, double to);

// Per group, the indexes of its channels that take part (as SelectChannels
// gives them); empty: every channel of every group.
using ChannelSelection = std::vector<std::vector<std::size_t>>;

// The earliest and the latest time of the selected channels' rows (each
// channel's own time base counted; a sample log's times read from its
// frames); false when they have no row.
bool TimeSpan(const CaptureReader& reader, const CaptureInfo& info, const ChannelSelection& selected, double& from,
              double& to);
bool TimeSpan(const char* path, const CaptureInfo& info, const ChannelSelection& selected, double& from, double& to);

// What a window that selects no sample is told: "the window 5 s..6 s
// selects no sample; the file spans 0 s..0.001 s" (an open end: "from 5 s
// on", "up to -1 s").
std::string EmptyWindowMessage(std::optional<double> from, std::optional<double> to, double spanFrom, double spanTo);

// RC_OK when the window [from, to] (open where missing) selects a row of the
// selected channels, as the exports take rows, or when they have none at
// all; else RC_BAD_WAVEFORM_PARAMETER with EmptyWindowMessage.
ResultCode CheckTimeWindow(const CaptureReader& reader, const CaptureInfo& info, const ChannelSelection& selected,
                           std::optional<double> from, std::optional<double> to, std::string& message);

// What a stream's pieces carry (SampleRequest::parts).
enum class SampleParts { TimesAndValues, Values, Times };

// What to stream: a group, its channels and a row range.
struct SampleRequest {
  std::size_t group = 0;             // index into CaptureInfo::groups
  std::vector<std::size_t> channels; // indexes into that group's channels, in the order wanted; empty: all
  RowRange rows;                     // clamped to the group's rows
  std::size_t rowsPerPiece = 65536;  // at most this many rows per piece (1 to 1048576)
  // A waveform group's pieces without times and values: codes of analog and
  // math channels, packed bits of digital lines. For consumers that compute
  // time and value only for the few rows they keep. Logs ignore it.
  bool rawWaveform = false;
  // What the pieces carry: for consumers of the values alone, no times
  // (piece.times and the columns' times empty); for those of the times
  // alone, the group's times and empty columns. Sample logs, whose times
  // and values come together, carry both.
  SampleParts parts = SampleParts::TimesAndValues;
};

// One selected channel's part of a piece. Spans hold piece.rows entries.
struct ChannelColumn {
  std::size_t channel = 0;                 // index into the group's channels
  std::span<const double> values;          // volts (log channels: their unit); NaN past the channel's own record; empty when raw
  std::span<const double> times;           // this channel's times: piece.times, or its own time base; empty when raw
  std::span<const std::uint16_t> codes;    // analog, math and sample-log channels: the raw codes; else empty
  std::span<const std::uint8_t> levels;    // digital lines: 0 or 1; else empty
  // Digital lines of a raw waveform piece (levels empty): the row firstRow + i
  // is bit (firstRow % 8 + i) of these bytes, least significant bit first.
  std::span<const std::uint8_t> bits;
};

// Consecutive rows of a group.
struct SamplePiece {
  std::uint64_t firstRow = 0;            // index of the piece's first row in the group
  std::size_t rows = 0;
  std::span<const double> times;         // seconds, as the classic writer computes them (empty when raw)
  std::vector<ChannelColumn> columns;    // in the order of SampleRequest::channels
};

// Returns false to stop the stream early (StreamSamples then returns RC_OK).
using SampleConsumer = std::function<bool(const SamplePiece& piece)>;

// Calls `consume` with the requested rows, in order, in pieces; the spans
// are valid only during the call. Memory: fixed buffers of the piece size,
// whatever the capture's length. Returns RC_OK, or the code of a file that
// cannot be read as its headers say (after the pieces before the fault),
// or RC_BAD_WAVEFORM_PARAMETER for a request outside `info`.
ResultCode StreamSamples(const char* path, const CaptureInfo& info, const SampleRequest& request,
                         const SampleConsumer& consume);
ResultCode StreamSamples(const CaptureReader& reader, const CaptureInfo& info, const SampleRequest& request,
                         const SampleConsumer& consume);

// Names of the families, layouts and groups as the JSON and the summary
// print them: "waveform", "measurement-log", "sample-log", "unknown";
// "legacy", "version2", "version3", "marked".
const char* FamilyName(InputFamily family);
const char* LayoutName(WaveformLayout layout);

}  // namespace capture
