/*
 * Encodes a measurement log as a 2000-byte header followed by a flat run of floats, and builds a
 * demo log to encode. The encoder copies counts, flags and times as they stand, so it is the demo
 * builder that makes them agree with the values. It derives the stop time from the record count
 * and interval, and stores the values record by record.
 */
#include <cmath>

#include "samples.h"

namespace {

// A shorter text leaves the rest of its field as it was, 0 in a fresh header. A text that fills
// the field has no 0 after it.
void PutField(ByteWriter& w, std::size_t offset, const std::string& text, std::size_t fieldBytes) {
  w.PutText(offset, text.substr(0, fieldBytes));
}

// Seven 4-byte numbers take 28 bytes, so a start time at 108 ends where the stop time begins, at
// 136.
void PutTime(ByteWriter& w, std::size_t offset, const std::array<std::int32_t, 7>& time) {
  for (std::size_t i = 0; i < time.size(); ++i) w.PutI32(offset + 4 * i, time[i]);
}

// `time` moved on by `spanMs`, within its day.
std::array<std::int32_t, 7> Later(std::array<std::int32_t, 7> time, std::uint64_t spanMs) {
  const std::uint64_t dayMs = 86400000;
  // Works in milliseconds since midnight: 14:05:07.300 is 50707300. Adding 2499500 (4999 steps of
  // 500 ms) gives 53206800, which splits into 14:46:46.800.
  const std::uint64_t start = ((static_cast<std::uint64_t>(time[3]) * 60 + static_cast<std::uint64_t>(time[4])) * 60 +
                               static_cast<std::uint64_t>(time[5])) * 1000 + static_cast<std::uint64_t>(time[6]);
  // Wraps at midnight; year, month and day are left unchanged.
  const std::uint64_t end = (start + spanMs) % dayMs;
  time[3] = static_cast<std::int32_t>(end / 3600000);
  time[4] = static_cast<std::int32_t>(end / 60000 % 60);
  time[5] = static_cast<std::int32_t>(end / 1000 % 60);
  time[6] = static_cast<std::int32_t>(end % 1000);
  return time;
}

}  // namespace

Bytes MeasureLogBytes(const MeasureLog& log) {
  ByteWriter w;
  // Makes the header 2000 bytes long, so the values start at 2000 even if there are none.
  w.PutU8(1999, 0);
  PutField(w, 0, log.magic, 8);
  w.PutI32(8, log.fileVersion);
  PutField(w, 12, log.modelNumber, 32);
  PutField(w, 44, log.serialNumber, 32);
  PutField(w, 76, log.softwareVersion, 32);
  PutTime(w, 108, log.startTime);
  PutTime(w, 136, log.stopTime);
  w.PutU32(164, log.logIntervalMs);
  w.PutU32(168, log.pointCount);
  w.PutI32(172, log.traceCount);
  // All eight slots are written, enabled or not. Each kind of text has its own run of fields: the
  // units of traces 0 and 1 are at 752 and 760.
  for (std::size_t k = 0; k < 8; ++k) {
    const MeasureLogTrace& trace = log.traces[k];
    w.PutI32(176 + 4 * k, log.traceEnabled[k]);
    PutField(w, 432 + 8 * k, trace.logSource, 8);
    PutField(w, 496 + 8 * k, trace.measureSource1, 8);
    PutField(w, 560 + 8 * k, trace.measureSource2, 8);
    PutField(w, 624 + 16 * k, trace.measureType, 16);
    PutField(w, 752 + 8 * k, trace.unit, 8);
  }
  w.bytes.reserve(2000 + 4 * log.values.size());
  std::size_t at = 2000;
  for (const float value : log.values) {
    w.PutF32(at, value);
    at += 4;
  }
  return w.bytes;
}

MeasureLog DemoMeasureLog(std::uint32_t traces, std::uint32_t records) {
  static const MeasureLogTrace kTraces[8] = {
      {"CH1", "Vpp", "CH1", "", "V"},        {"CH2", "Frequency", "CH2", "", "Hz"},
      {"CH1", "Mean", "CH1", "", "V"},       {"CH3", "RMS", "CH3", "", "V"},
      {"CH1", "Delay", "CH1", "CH2", "s"},   {"CH4", "Period", "CH4", "", "s"},
      {"CH2", "Rise Time", "CH2", "", "s"},  {"CH3", "Duty Cycle", "CH3", "", "%"},
  };
  MeasureLog log;
  log.modelNumber = "TW-2204";
  log.serialNumber = "TW00017";
  log.softwareVersion = "3.5.0";
  log.startTime = {2021, 3, 9, 14, 5, 7, 300};
  log.logIntervalMs = 500;
  // N records span N - 1 intervals. Zero is handled apart because the unsigned subtraction would
  // wrap, and the product is 64-bit because long logs exceed 32 bits of milliseconds.
  const std::uint64_t spanMs = static_cast<std::uint64_t>(records == 0 ? 0 : records - 1) * log.logIntervalMs;
  log.stopTime = Later(log.startTime, spanMs);
  log.pointCount = records;
  const std::uint32_t enabled = traces > 8 ? 8 : traces;
  log.traceCount = static_cast<std::int32_t>(enabled);
  for (std::uint32_t k = 0; k < enabled; ++k) {
    log.traceEnabled[k] = 1;
    log.traces[k] = kTraces[k];
  }
  log.values.reserve(static_cast<std::size_t>(records) * enabled);
  // Records outside, traces inside: trace k of record r is value r * enabled + k.
  for (std::uint32_t r = 0; r < records; ++r) {
    for (std::uint32_t k = 0; k < enabled; ++k) {
      const double wave = std::sin(0.01 * r + 0.7 * k);
      // Each trace keeps its own level: k = 3 swings between 3 and 5.
      log.values.push_back(static_cast<float>((k + 1) * (1.0 + 0.25 * wave)));
    }
  }
  return log;
}
