/*
 * Turns a measurement log into CSV text: the fixed header becomes the opening lines, then each
 * binary record becomes one row. ConvertLoggerFile has the header read and checked first and the
 * CSV written second, and the MeasureLogHeader passed by reference carries the fields from one
 * step to the other. Its traceCount sets the size of a record while its flags choose the columns
 * of the header lines, so it must be filled before text is built. WriteLoggerCsv drives the
 * reading and calls back for the text.
 */
#include "loggers/measure_log.h"

#include <array>

#include "base/byte_order.h"
#include "text/time_column.h"

namespace {

// The last field ends exactly here: eight unit texts of 8 bytes from offset 752 reach 752 + 64 =
// 816.
constexpr std::size_t kHeaderBytes = 816;
constexpr std::int32_t kRecordsOffset = kMeasureLogRecordsOffset;
// With eight traces a record takes 32 bytes, so 32 fit in a chunk; at 135 characters for the
// longest row that is 4320 characters, within kTextCapacity. One trace gives 256 records and at
// most 7680 characters.
constexpr std::uint32_t kRawCapacity = 1024;
constexpr std::uint32_t kTextCapacity = 32768;
constexpr std::uint32_t kValueBytes = kMeasureLogValueBytes;

// Byte offsets of the header fields.
enum : std::size_t {
  kStartTime = 108,
  kStopTime = 136,
  kLogInterval = 164,
  kPointCount = 168,
  kTraceCount = 172,
  kTraceEnabled = 176,
  kLogSource = 432,
  kMeasureSource1 = 496,
  kMeasureSource2 = 560,
  kMeasureType = 624,
  kUnit = 752,
};
constexpr std::size_t kShortTextBytes = 8;   // per-trace texts
constexpr std::size_t kTypeTextBytes = 16;   // measurement types

// Counts flags that are exactly 1, not merely nonzero, because the result is held against the
// stored count that sets the record size.
int CountFlagsEqualToOne(const std::uint8_t* bytes) {
  int count = 0;
  for (int k = 0; k < kMeasureLogTraces; ++k) count += platform::LoadI32(bytes, kTraceEnabled + 4 * k) == 1;
  return count;
}

void LoadHeader(const std::uint8_t* bytes, MeasureLogHeader& header) {
  LoadLoggerIdentity(bytes, header);
  header.startTime = LoadLogTime(bytes, kStartTime);
  header.stopTime = LoadLogTime(bytes, kStopTime);
  header.logIntervalMs = platform::LoadU32(bytes, kLogInterval);
  header.pointCount = platform::LoadU32(bytes, kPointCount);
  header.traceCount = platform::LoadI32(bytes, kTraceCount);
  for (int k = 0; k < kMeasureLogTraces; ++k) {
    // Each per-trace field is a packed array indexed by trace; the measurement type of the third
    // trace, k = 2, lies at 624 + 2 * 16 = 656.
    const auto at = static_cast<std::size_t>(k);
    header.traceEnabled[k] = platform::LoadI32(bytes, kTraceEnabled + 4 * at);
    LoadText(bytes, kLogSource + kShortTextBytes * at, kShortTextBytes, header.logSource[k]);
    LoadText(bytes, kMeasureSource1 + kShortTextBytes * at, kShortTextBytes, header.measureSource1[k]);
    LoadText(bytes, kMeasureSource2 + kShortTextBytes * at, kShortTextBytes, header.measureSource2[k]);
    LoadText(bytes, kMeasureType + kTypeTextBytes * at, kTypeTextBytes, header.measureType[k]);
    LoadText(bytes, kUnit + kShortTextBytes * at, kShortTextBytes, header.unit[k]);
  }
}

template <std::size_t N>
void AppendTraceTexts(TextBuffer& text, const MeasureLogHeader& header, const char* label,
                      const char (&texts)[kMeasureLogTraces][N]) {
  TextBufferAppend(text, label);
  for (int k = 0; k < kMeasureLogTraces; ++k) {
    // Every per-trace line skips the same traces through HasColumn, which keeps the columns
    // aligned from line to line.
    if (!HasColumn(header, k)) continue;
    TextBufferAppend(text, ",");
    AppendSlot(text, texts[k]);
  }
  TextBufferAppend(text, "\n");
}

void AppendTraceNumbers(TextBuffer& text, const MeasureLogHeader& header, const char* label, const char* suffix) {
  TextBufferAppend(text, label);
  for (int k = 0; k < kMeasureLogTraces; ++k) {
    if (!HasColumn(header, k)) continue;
    TextBufferAppend(text, ",Trace ");
    // The number is the trace's position, not its column: with only the first and fourth flags
    // set, the line reads "Trace,Trace 1,Trace 4".
    AppendIntText(text, k + 1);
    TextBufferAppend(text, suffix);
  }
  TextBufferAppend(text, "\n");
}

void AppendMeasureSources(TextBuffer& text, const MeasureLogHeader& header) {
  TextBufferAppend(text, "Measure Source");
  for (int k = 0; k < kMeasureLogTraces; ++k) {
    if (!HasColumn(header, k)) continue;
    TextBufferAppend(text, ",");
    AppendSlot(text, header.measureSource1[k]);
    // An empty second source also drops the dash; sources "A" and "B" would give ",A-B", and "A"
    // alone gives ",A".
    if (header.measureSource2[k][0] != '\0') {
      TextBufferAppend(text, "-");
      AppendSlot(text, header.measureSource2[k]);
    }
  }
  TextBufferAppend(text, "\n");
}

void AppendHeaderLines(TextBuffer& text, const MeasureLogHeader& header) {
  AppendIdentityLines(text, "MSLG", header);
  AppendTimeLine(text, "Start Time,", header.startTime);
  AppendTimeLine(text, "Stop Time,", header.stopTime);
  TextBufferAppend(text, "Log Interval,");
  // The double divisor keeps the fraction: 1500 ms becomes 1.5, where an integer division would
  // give 1.
  AppendFixedText(text, header.logIntervalMs / 1000.0, numtext::kFixedOneDecimal);
  TextBufferAppend(text, "s\nNumber of Points,");
  AppendIntText(text, header.pointCount);
  TextBufferAppend(text, "\nNumber of Traces,");
  AppendIntText(text, header.traceCount);
  TextBufferAppend(text, "\n");
  AppendTraceNumbers(text, header, "Trace", "");
  AppendTraceTexts(text, header, "Log Source", header.logSource);
  AppendTraceTexts(text, header, "Measure Type", header.measureType);
  AppendMeasureSources(text, header);
  AppendTraceTexts(text, header, "Unit", header.unit);
  AppendTraceNumbers(text, header, "Time", " Value");
}

// One row per record: the elapsed time, then the record's values in the
// order of the enabled traces.
void AppendRecordRows(TextBuffer& text, const MeasureLogHeader& header, const std::uint8_t* records,
                      std::uint32_t count, std::uint64_t firstRecord) {
  const auto valuesPerRecord = static_cast<std::size_t>(header.traceCount);
  // A column of its own for each part: parts may be built on two threads at once.
  numtext::ExpTimeColumn times;
  for (std::uint32_t k = 0; k < count; ++k) {
    // Records are packed without gaps; with three traces, record 5 of the chunk starts at byte 5 *
    // 3 * 4 = 60.
    const std::uint8_t* record = records + k * valuesPerRecord * kValueBytes;
    AppendRow(text, [&](char* at) {
      // The time comes from the record's number in the whole log, so it runs on across chunks and
      // parts: firstRecord 85, k = 2 and 100 ms give 8.7 seconds.
      at = times.Put(at, RecordTime(firstRecord + k, header.logIntervalMs));
      for (std::size_t j = 0; j < valuesPerRecord; ++j) {
        // j counts stored values, not trace numbers: when only the first and fourth traces are
        // logged, j = 1 is the fourth.
        at = WriteRowValue(at, static_cast<double>(platform::LoadF32(record, j * kValueBytes)));
      }
      *at++ = '\n';
      return at;
    });
  }
}

}  // namespace

void InitMeasureLogHeader(MeasureLogHeader& header) { header = MeasureLogHeader{}; }

ResultCode ReadMeasureLogHeader(std::FILE* in, MeasureLogHeader& header) {
  std::array<std::uint8_t, kHeaderBytes> bytes;
  if (const ResultCode code = ReadLoggerHeader(in, bytes, "MSLG"); code != RC_OK) return code;
  // Compared on the raw bytes before LoadHeader runs, so a refused log leaves the caller's header
  // untouched. A match also limits traceCount to 0 through 8, which the record size relies on. Two
  // flags of 1 with a stored count of 3 are refused.
  if (CountFlagsEqualToOne(bytes.data()) != platform::LoadI32(bytes.data(), kTraceCount)) {
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  LoadHeader(bytes.data(), header);
  return RC_OK;
}

ResultCode WriteMeasureLogCsv(const MeasureLogHeader& header, std::FILE* out, std::FILE* in) {
  LoggerCsvLayout layout;
  layout.dataOffset = kRecordsOffset;
  layout.rawCapacity = kRawCapacity;
  layout.textCapacity = kTextCapacity;
  layout.unitCount = header.pointCount;
  // A header whose count contradicts its flags never gets here; a negative
  // or oversized count from another caller reads as no whole record per chunk.
  const bool plausible = header.traceCount >= 0 && header.traceCount <= kMeasureLogTraces;
  layout.unitBytes = plausible ? static_cast<std::uint32_t>(header.traceCount) * kValueBytes : 0;
  // Three traces give 14 + 3 * 15 + 1 = 60 characters per record. The bound must cover the longest
  // possible row, since pieces are sized by it; a change to the row format must change LongestRow
  // too.
  if (plausible) layout.unitTextBound = LongestRow(static_cast<std::uint32_t>(header.traceCount));
  // The row callback may run on two threads at once and reads header without a lock, so nothing
  // may modify header until this returns.
  return WriteLoggerCsv(
      out, in, layout, [&](TextBuffer& text) { AppendHeaderLines(text, header); },
      [&](const std::uint8_t* records, std::uint32_t count, std::uint64_t firstRecord, TextBuffer& text) {
        AppendRecordRows(text, header, records, count, firstRecord);
      });
}

ResultCode ConvertMeasureLog(const char* in, MeasureLogHeader& header, const char* out) {
  return ConvertLoggerFile(
      in, out, [&](std::FILE* input) { return ReadMeasureLogHeader(input, header); },
      [&](std::FILE* input, std::FILE* output) { return WriteMeasureLogCsv(header, output, input); });
}
