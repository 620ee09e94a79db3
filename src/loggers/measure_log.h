// Measurement logs (".mlg", magic "MSLG"): up to eight measurement traces
// logged at a fixed interval, converted into one CSV file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "job/result_code.h"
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

// Clears every field.
void InitMeasureLogHeader(MeasureLogHeader& header);

// The whole conversion of `in` into the CSV file `out`.
ResultCode ConvertMeasureLog(const char* in, MeasureLogHeader& header, const char* out);

// Reads and checks the 816-byte header; `header` changes only on RC_OK.
ResultCode ReadMeasureLogHeader(std::FILE* in, MeasureLogHeader& header);

// Writes the sixteen header lines and one row per record.
ResultCode WriteMeasureLogCsv(const MeasureLogHeader& header, std::FILE* out, std::FILE* in);
