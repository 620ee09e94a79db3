// Measurement logs (".mlg", magic "MSLG"): up to eight measurement traces
// logged at a fixed interval, converted into one CSV file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/result_code.h"
#include "loggers/logger_file.h"

inline constexpr int kMeasureLogTraces = 8;

// The header of a measurement log. Every text slot is wider than its field in
// the file and starts cleared, so every text ends within its slot.
struct MeasureLogHeader {
  std::int32_t fileVersion = 0;
  char modelNumber[kLoggerIdentitySlotBytes] = {};
  char serialNumber[kLoggerIdentitySlotBytes] = {};
  char softwareVersion[kLoggerIdentitySlotBytes] = {};
  LogTime startTime;
  LogTime stopTime;
  std::uint32_t logIntervalMs = 0;
  std::uint32_t pointCount = 0;   // records
  std::int32_t traceCount = 0;    // values per record: the traces whose flag is 1
  std::int32_t traceEnabled[kMeasureLogTraces] = {};
  char logSource[kMeasureLogTraces][16] = {};
  char measureSource1[kMeasureLogTraces][16] = {};
  char measureSource2[kMeasureLogTraces][16] = {};  // empty for one-source measurements
  char measureType[kMeasureLogTraces][32] = {};
  char unit[kMeasureLogTraces][16] = {};
};

// Where the records start, and the bytes of one value.
inline constexpr std::int32_t kMeasureLogRecordsOffset = 2000;
inline constexpr std::uint32_t kMeasureLogValueBytes = 4;

// The elapsed time of record `record` in seconds: the index times the
// interval, exact in 64 bits, over 1000.
inline double RecordTime(std::uint64_t record, std::uint32_t logIntervalMs) {
  return static_cast<double>(record * logIntervalMs) / 1000.0;
}

// Lines 11 to 16 list every trace whose flag is not 0.
inline bool HasColumn(const MeasureLogHeader& header, int k) { return header.traceEnabled[k] != 0; }

// Clears every field.
void InitMeasureLogHeader(MeasureLogHeader& header);

// The whole conversion of `in` into the CSV file `out`.
ResultCode ConvertMeasureLog(const char* in, MeasureLogHeader& header, const char* out);

// Reads and checks the 816-byte header; `header` changes only on RC_OK.
ResultCode ReadMeasureLogHeader(std::FILE* in, MeasureLogHeader& header);

// Writes the sixteen header lines and one row per record.
ResultCode WriteMeasureLogCsv(const MeasureLogHeader& header, std::FILE* out, std::FILE* in);
