/*
 * Turns a decoded waveform into CSV files, one for each trace group that WriteTraceFiles asks for.
 * A group's writer builds its header as text, then hands WriteFile a function that appends one
 * row; WriteFile handles the file, the batching of rows, the progress posts and the failure codes.
 * One Progress is shared by the groups of a call, so the last percent posted carries over from
 * file to file. Sample blocks are read while rows are written and released only afterwards,
 * whether or not the write worked.
 */
#include "reference_waveform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/diagnostics.h"
#include "base/status.h"
#include "reference_text.h"
#include "waveform/csv_writer.h"

namespace {

using reference::AppendPrintf;

// The printf formats of one layout (a length letter l or L changes nothing,
// so the double spellings are used).
struct Formats {
  const char* sampleRate;
  const char* digitalScale;
  const char* analogTime;
  const char* mathTime;
};

// Legacy files write times in fixed point and the digital horizontal scale with an exponent; the
// other layouts do the reverse. LAYOUT_MARKED leaves the switch for the final return, which
// differs from versions 2 and 3 only in the sample rate's format.
Formats FormatsOf(WaveformLayout layout) {
  switch (layout) {
    case LAYOUT_LEGACY: return {"%.1f", "%+8.6E", "%14.11f", "%14.11f"};
    case LAYOUT_V2:
    case LAYOUT_V3: return {"%.1f", "%12.9f", "%+8.6E", "%+8.6E"};
    case LAYOUT_MARKED: break;
  }
  return {"%+8.6E", "%12.9f", "%+8.6E", "%+8.6E"};
}

// The separating space belongs to the later labels, so with CH1 off the list itself starts with a
// space, as in "Vertical Scale, CH2:".
const char* const kAnalogLabels[4] = {"CH1:", " CH2:", " CH3:", " CH4:"};
const char* const kMathLabels[4] = {"F1:", " F2:", " F3:", " F4:"};

void AppendVolts(std::string& text, const SampleBlock& samples, int sampleBytes, std::int64_t row,
                 double voltsPerDivision, double codesPerDivision, double offsetVolts) {
  const auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(sampleBytes);
  // Two-byte samples are stored low byte first: bytes 00 81 (hex) give 33024, which is 256 above
  // the centre.
  const int code = sampleBytes == 2 ? samples[at] | samples[at + 1] << 8 : samples[at];
  const int centre = sampleBytes == 2 ? 32768 : 128;
  // With one-byte samples, code 153, 2 volts and 25 codes per division and an offset of 0.5 give
  // (153 - 128) * 2 / 25 - 0.5 = 1.5. The sum is done in double and then rounded to float; without
  // that rounding the last printed digits could change.
  const auto volts =
      static_cast<float>(static_cast<double>(code - centre) * voltsPerDivision / codesPerDivision - offsetVolts);
  AppendPrintf(text, "%+8.6E", static_cast<double>(volts));
}

// Holds the last percent posted. It starts at 0, so a leading 0 percent is not posted, but a later
// file that falls back to a lower percent is.
struct Progress {
  int lastPercent = 0;
};

// Closes the file, so the caller must return at once and not touch the handle again.
ResultCode FailWrite(std::FILE* file, const std::string& path) {
  std::fclose(file);
  Diagnostic("write = failed!" + path + "\n");
  return RC_WRITE_FAILED;
}

bool WriteText(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

// Header, then rows in writes of ROWS_PER_WRITE with a progress check after
// each write. `rowCount` is the number of rows already compared as the file's
// rule says; `rows` the same count taken as unsigned, for the percent.
template <typename AppendRow>
ResultCode WriteFile(ConversionOptions& options, const char* inputPath, const char* suffix, const std::string& header,
                     std::int64_t rowCount, std::uint32_t rows, Progress& progress, AppendRow appendRow) {
  const std::int64_t chunk = std::min<std::int64_t>(rows, ROWS_PER_WRITE);
  std::string path;
  std::FILE* file = OpenTraceFile(options, inputPath, suffix, path);
  if (file == nullptr) {
    Diagnostic("fopen csv file error!\n");
    return RC_WRITE_FAILED;
  }
  if (!WriteText(file, header)) return FailWrite(file, path);
  std::string text;
  // Index of the row that completes the next batch. With 250000 rows and batches of 100000, writes
  // follow rows 99999, 199999 and 249999, the last one through the final-row test below.
  std::int64_t nextWrite = chunk - 1;
  for (std::int64_t row = 0; row < rowCount; ++row) {
    appendRow(text, row);
    text += "\r\n";
    if (row != nextWrite && row != rowCount - 1) continue;
    if (!WriteText(file, text)) return FailWrite(file, path);
    text.clear();
    nextWrite += chunk;
    // The row index, not the count of rows done, is divided, so the value stays below 100: the
    // 250000 rows above give 39, 79 and 99. With no rows the loop never runs and nothing is
    // divided by zero.
    const auto percent = static_cast<int>(static_cast<double>(row) / static_cast<double>(rows) * 100.0);
    if (percent != progress.lastPercent) {
      progress.lastPercent = percent;
      ReportProgress(static_cast<float>(percent) / 100.0f);
    }
  }
  // Closing flushes what the stream still buffers, so a write error may show only here. FailWrite
  // is not used because it would close the file a second time.
  if (std::fclose(file) != 0) {
    Diagnostic("write = failed!" + path + "\n");
    return RC_WRITE_FAILED;
  }
  return RC_OK;
}

// A negative length stays negative, so WriteFile's loop does not run and the file holds only its
// header.
std::int64_t SignedRows(std::int32_t recordLength) { return recordLength; }

ResultCode WriteAnalog(DecodedWaveform& w, ConversionOptions& options, const char* inputPath, Progress& progress) {
  const AnalogTrace& a = w.analog;
  const Formats formats = FormatsOf(w.layout);
  std::string header;
  AppendPrintf(header, "Record Length,Analog:%d\r\n", a.recordLength);
  AppendPrintf(header, "Sample Rate,");
  AppendPrintf(header, formats.sampleRate, a.sampleRateShown);
  AppendPrintf(header, "\r\nVertical Scale,");
  for (int k = 0; k < 4; ++k) {
    if (a.channels[k].enabled) AppendPrintf(header, "%s%+8.6E", kAnalogLabels[k], a.channels[k].scaleShown);
  }
  AppendPrintf(header, "\r\nVertical Offset,");
  for (int k = 0; k < 4; ++k) {
    if (a.channels[k].enabled) AppendPrintf(header, "%s%+8.6E", kAnalogLabels[k], a.channels[k].offsetShown);
  }
  AppendPrintf(header, "\r\nHorizontal Scale,%+8.6E\r\nSecond", a.horizontalScale);
  // One heading per enabled channel; the row function below uses the same test, which keeps
  // columns and headings in step.
  for (const AnalogChannel& c : a.channels) {
    if (c.enabled) AppendPrintf(header, ",Volt");
  }
  AppendPrintf(header, "\r\n");
  const ResultCode code =
      WriteFile(options, inputPath, "_Analog_Trace.csv", header, SignedRows(a.recordLength),
                static_cast<std::uint32_t>(a.recordLength), progress, [&](std::string& text, std::int64_t row) {
                  // Each time is computed from the row number instead of by adding the interval
                  // repeatedly, so rounding errors do not build up.
                  AppendPrintf(text, formats.analogTime, a.firstTime + static_cast<double>(row) * a.sampleInterval);
                  for (const AnalogChannel& c : a.channels) {
                    if (!c.enabled) continue;
                    text += ',';
                    AppendVolts(text, c.samples, a.sampleBytes, row, c.voltsPerDivision, c.codesPerDivision,
                                c.offsetVolts);
                  }
                });
  // The row function reads these blocks, so they can go only after WriteFile has returned.
  for (AnalogChannel& c : w.analog.channels) c.samples.Release();
  return code;
}

ResultCode WriteDigital(DecodedWaveform& w, ConversionOptions& options, const char* inputPath, Progress& progress) {
  const DigitalTrace& d = w.digital;
  const Formats formats = FormatsOf(w.layout);
  std::string header;
  AppendPrintf(header, "Record Length,Digital:%d\r\nSample Rate,", d.recordLength);
  AppendPrintf(header, formats.sampleRate, d.sampleRateShown);
  AppendPrintf(header, "\r\nHorizontal Scale,");
  AppendPrintf(header, formats.digitalScale, d.horizontalScale);
  AppendPrintf(header, "\r\nSecond");
  for (int j = 0; j < 16; ++j) {
    if (d.lines[j].enabled) AppendPrintf(header, ",D%d", j);
  }
  AppendPrintf(header, "\r\n");
  const ResultCode code =
      WriteFile(options, inputPath, "_Digital_Trace.csv", header, SignedRows(d.recordLength),
                static_cast<std::uint32_t>(d.recordLength), progress, [&](std::string& text, std::int64_t row) {
                  // Digital times use this fixed format in every layout, which is why Formats has
                  // no entry for them.
                  AppendPrintf(text, "%14.11f", d.firstTime + static_cast<double>(row) * d.sampleInterval);
                  for (const DigitalLine& line : d.lines) {
                    if (!line.enabled) continue;
                    // Eight rows share a byte, lowest bit first: row 10 is bit 2 of byte 1.
                    const unsigned bit = (line.bits[static_cast<std::size_t>(row / 8)] >> (row % 8)) & 1u;
                    AppendPrintf(text, ",%x", bit);
                  }
                });
  for (DigitalLine& line : w.digital.lines) line.bits.Release();
  return code;
}

std::string SingleMathHeader(const MathTrace& m) {
  const MathChannel& c = m.channels[0];
  std::string header;
  AppendPrintf(header, "Record Length,Math:%d\r\n", c.recordLength);
  AppendPrintf(header, "Sample Interval,%8.6E\r\n", c.sampleInterval);
  AppendPrintf(header, "Vertical Scale,Math:%+8.6E\r\n", c.scaleShown);
  AppendPrintf(header, "Vertical Offset,Math:%+8.6E\r\n", c.offsetShown);
  AppendPrintf(header, "Horizontal Scale,%+8.6E\r\nSecond,Math\r\n", m.horizontalScale);
  return header;
}

std::string MathFunctionsHeader(const MathTrace& m) {
  std::string header = "Record Length,";
  for (int k = 0; k < 4; ++k) {
    if (m.channels[k].enabled) AppendPrintf(header, "%s%d", kMathLabels[k], m.channels[k].recordLength);
  }
  header += "\r\nSample Interval,";
  for (int k = 0; k < 4; ++k) {
    if (m.channels[k].enabled) AppendPrintf(header, "%s%8.6E", kMathLabels[k], m.channels[k].sampleInterval);
  }
  header += "\r\nVertical Scale,";
  for (int k = 0; k < 4; ++k) {
    if (m.channels[k].enabled) AppendPrintf(header, "%s%+8.6E", kMathLabels[k], m.channels[k].scaleShown);
  }
  header += "\r\nVertical Offset,";
  for (int k = 0; k < 4; ++k) {
    if (m.channels[k].enabled) AppendPrintf(header, "%s%+8.6E", kMathLabels[k], m.channels[k].offsetShown);
  }
  AppendPrintf(header, "\r\nHorizontal Scale,%+8.6E\r\n", m.horizontalScale);
  // Every enabled function has its own time column and ends with a comma, so the line keeps a
  // trailing comma, as the data rows do.
  for (int k = 0; k < 4; ++k) {
    if (m.channels[k].enabled) AppendPrintf(header, "Second,F%d,", k + 1);
  }
  header += "\r\n";
  return header;
}

ResultCode WriteMath(DecodedWaveform& w, ConversionOptions& options, const char* inputPath, Progress& progress) {
  const MathTrace& m = w.math;
  const Formats formats = FormatsOf(w.layout);
  ResultCode code;
  // The single style reads channel 0 alone, without testing its enabled flag, and its rows have no
  // trailing comma.
  if (m.style == MATH_SINGLE) {
    const MathChannel& c = m.channels[0];
    code = WriteFile(options, inputPath, "_Math_Trace.csv", SingleMathHeader(m), SignedRows(c.recordLength),
                     static_cast<std::uint32_t>(c.recordLength), progress, [&](std::string& text, std::int64_t row) {
                       AppendPrintf(text, formats.mathTime, m.firstTime + static_cast<double>(row) * c.sampleInterval);
                       text += ',';
                       AppendVolts(text, c.samples, m.sampleBytes, row, c.voltsPerDivision, m.codesPerDivision,
                                   c.offsetVolts);
                     });
  } else {
    std::uint32_t rows = 0;
    // Lengths count as unsigned here, for the loop as well as the percent, unlike the files that
    // go through SignedRows. The file runs to the longest length.
    for (const MathChannel& c : m.channels) rows = std::max(rows, static_cast<std::uint32_t>(c.recordLength));
    code = WriteFile(options, inputPath, "_Math_Trace.csv", MathFunctionsHeader(m), rows, rows, progress,
                     [&](std::string& text, std::int64_t row) {
                       for (const MathChannel& c : m.channels) {
                         if (!c.enabled) continue;
                         // A function that has run out of samples still fills its two columns. If
                         // F1 has 2 rows and F2 has 3, the third row is ",," followed by F2's time
                         // and volts, each with its comma. The cast must match the one used for
                         // the maximum above.
                         if (row >= static_cast<std::int64_t>(static_cast<std::uint32_t>(c.recordLength))) {
                           text += ",,";
                           continue;
                         }
                         AppendPrintf(text, formats.mathTime, m.firstTime + static_cast<double>(row) * c.sampleInterval);
                         text += ',';
                         AppendVolts(text, c.samples, m.sampleBytes, row, c.voltsPerDivision, m.codesPerDivision,
                                     c.offsetVolts);
                         text += ',';
                       }
                     });
  }
  for (MathChannel& c : w.math.channels) c.samples.Release();
  return code;
}

}  // namespace

ResultCode ReferenceWriteWaveformCsv(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath) {
  // Lives for the whole call and is captured by reference, so each group continues from the
  // percent the previous one left.
  Progress progress;
  return WriteTraceFiles(waveform, [&](TraceGroup group) {
    switch (group) {
      case TraceGroup::Analog: return WriteAnalog(waveform, options, inputPath, progress);
      case TraceGroup::Digital: return WriteDigital(waveform, options, inputPath, progress);
      // Math leaves the switch for the return below, so the function returns a code on every path.
      case TraceGroup::Math: break;
    }
    return WriteMath(waveform, options, inputPath, progress);
  });
}
