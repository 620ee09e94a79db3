/*
 * Writes a decoded waveform's analog, digital and math traces as csv text files, a header followed
 * by rows. WriteWaveformCsv hands WriteTraceFiles a callback that sends a group to its writer; the
 * writer builds the header and a row formatter, passes both to WriteTraceFile and then releases
 * the group's samples. WriteTraceFile opens the file, lets WriteRowsInPieces produce the rows
 * through two callbacks (one writes, one reports progress) and turns the outcome into a
 * ResultCode. One CallState runs through all files of a call, so progress and text buffers carry
 * over from one file to the next.
 */
#include "waveform/csv_writer.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/diagnostics.h"
#include "base/job_stop.h"
#include "base/status.h"
#include "platform/output_files.h"
#include "platform/output_names.h"
#include "platform/platform.h"
#include "text/number_text.h"
#include "waveform/row_pipeline.h"
#include "waveform/trace_rows.h"
#include "waveform/waveform.h"

namespace {

using numtext::AppendExp;
using numtext::AppendFixed;
using numtext::AppendInt;

constexpr const char* kLineEnd = "\r\n";

const LayoutFormats& FormatsOf(WaveformLayout layout) { return LayoutInfo(layout).formats; }

void AppendSampleRate(std::string& text, double rate, const LayoutFormats& formats) {
  if (formats.sampleRateAsExp) AppendExp(text, rate, numtext::kExpSigned);
  else AppendFixed(text, rate, numtext::kFixedOneDecimal);
}

// The state of one WriteWaveformCsv call: the last percent reported, and the
// texts of the pieces in flight, reused by every file.
struct CallState {
  // Not reset between files: after a file that ended at 99, the next one's first chunk at 0 counts
  // as a change and is reported, while a 0 at the very start of the call is not.
  int lastPercent = 0;
  PieceTexts texts;
  std::string joined;  // a small file's header and rows, written at once
};

// Up to this size the header goes out with the first rows in one write.
constexpr std::size_t kJoinedWriteBytes = 64 * 1024;

// A failed write keeps the system's reason in `error` (on whichever thread it ran).
bool WriteAll(std::FILE* file, const char* data, std::size_t size, int& error) {
  // With an item size of 1, fwrite returns a byte count, so a short write shows as a smaller
  // number. A size of 0 counts as success.
  if (std::fwrite(data, 1, size, file) == size) return true;
  // Read before any other library call can overwrite errno.
  error = errno;
  return false;
}

// The job's message names the file and the system's reason.
ResultCode FailWrite(std::FILE* file, const std::string& path, int error) {
  // The reason was already copied into `error`, so whatever fclose does to errno cannot change the
  // message. Its result is ignored because the file has failed anyway.
  std::fclose(file);
  Diagnostic("write = failed!" + path + "\n");
  NoteJobMessage(WriteFailureMessage(path, error));
  return RC_WRITE_FAILED;
}

// Closing flushes nothing (the file is unbuffered) but is checked all the same.
ResultCode CloseTraceFile(std::FILE* file, const std::string& path) {
  if (std::fclose(file) == 0) return RC_OK;
  // Saved first, since Diagnostic may itself change errno.
  const int error = errno;
  Diagnostic("write = failed!" + path + "\n");
  NoteJobMessage(WriteFailureMessage(path, error));
  return RC_WRITE_FAILED;
}

// The common steps of every trace file: open, write the header, then the
// rows in chunks of ROWS_PER_WRITE with progress after each chunk. `rows` is
// a count that the file's rules compare either signed or unsigned.
ResultCode WriteTraceFile(ConversionOptions& options, const char* inputPath, const char* suffix,
                          const std::string& header, std::uint32_t rows, bool rowsUnsigned, CallState& call,
                          TraceRows& rowText) {
  // The same 32 bits give two counts: 0xFFFFFFFF is 4294967295 rows when unsigned but -1 when
  // signed.
  const std::int64_t rowCount =
      rowsUnsigned ? static_cast<std::int64_t>(rows) : static_cast<std::int64_t>(static_cast<std::int32_t>(rows));
  // Taken from the unsigned value in both cases, so a signed count of -1 still leaves a chunk of
  // the smaller of 4294967295 and ROWS_PER_WRITE. No rows give a chunk of 0.
  const std::int64_t chunk = std::min<std::int64_t>(rows, ROWS_PER_WRITE);

  // A stopped job starts no more files.
  if (JobStopRequested()) return RC_STOPPED;
  std::string path;
  // Cleared so that an open that fails without setting errno does not report a stale reason from
  // earlier work.
  errno = 0;
  std::FILE* file = OpenTraceFile(options, inputPath, suffix, path);
  if (file == nullptr) {
    const int error = errno;
    Diagnostic("fopen csv file error!\n");
    // `path` is still empty when the output folder could not be had; there is then no file to
    // name, and the job gets no message.
    if (!path.empty()) NoteJobMessage(WriteFailureMessage(path, error));
    return RC_WRITE_FAILED;
  }
  // Shared by both write callbacks below and read once WriteRowsInPieces has returned.
  int writeError = 0;
  // The header waits for the first rows: a small file is then one write.
  std::string_view pendingHeader = header;
  const auto writeHeader = [&] {
    // The header is taken out before it is written, so it goes out at most once: a later call
    // finds it empty and returns true without writing.
    const std::string_view text = std::exchange(pendingHeader, std::string_view());
    return text.empty() || WriteAll(file, text.data(), text.size(), writeError);
  };
  const auto writePiece = [&](const char* data, std::size_t size) {
    // A 300-byte header with 65236 bytes of rows makes exactly 65536 and is joined; one byte more
    // and the two are written separately, which saves copying a large piece. Once the header is
    // gone, pieces go straight to the file.
    if (pendingHeader.empty() || pendingHeader.size() + size > kJoinedWriteBytes) {
      return writeHeader() && WriteAll(file, data, size, writeError);
    }
    // The string keeps its capacity, so a later small file can reuse the memory.
    call.joined.assign(std::exchange(pendingHeader, std::string_view())).append(data, size);
    return WriteAll(file, call.joined.data(), call.joined.size(), writeError);
  };

  const auto reportChunk = [&](std::int64_t end) {
    const std::int64_t lastRow = end - 1;
    // Uses the index of the last row, not the count, and cuts off the fraction: the end of 1000
    // rows gives 999 / 1000, so 99 and not 100.
    const auto percent = static_cast<int>(static_cast<double>(lastRow) / static_cast<double>(rows) * 100.0);
    if (percent != call.lastPercent) {
      call.lastPercent = percent;
      ReportProgress(static_cast<float>(percent) / 100.0f);
    }
  };
  const PipelineResult result = WriteRowsInPieces(rowText, rowCount, chunk, call.texts, writePiece, reportChunk);
  // A file without rows, or stopped before its first, keeps its header.
  if (result != PipelineResult::WriteFailed && !writeHeader()) return FailWrite(file, path, writeError);
  switch (result) {
    case PipelineResult::Done: break;
    case PipelineResult::WriteFailed: return FailWrite(file, path, writeError);
    // What was written so far stays on disk. The result of closing is not checked, as the stop is
    // what the caller is told.
    case PipelineResult::Stopped:
      std::fclose(file);
      return RC_STOPPED;
    // The pipeline reports its own lack of memory as a result; a bad_alloc thrown while a header
    // or row formatter is built is caught in NothingThrown instead.
    case PipelineResult::OutOfMemory:
      std::fclose(file);
      Diagnostic("malloc error\n");
      return RC_MALLOC_FAILED;
  }
  return CloseTraceFile(file, path);
}

// The separating blank belongs to the label, not to the position in the line: with only CH2
// enabled the line reads "Vertical Scale, CH2:" and then the number.
const char* const kAnalogLabels[4] = {"CH1:", " CH2:", " CH3:", " CH4:"};
const char* const kMathLabels[4] = {"F1:", " F2:", " F3:", " F4:"};

std::string AnalogHeader(const DecodedWaveform& waveform) {
  const AnalogTrace& analog = waveform.analog;
  const LayoutFormats& formats = FormatsOf(waveform.layout);
  std::string text = "Record Length,Analog:";
  AppendInt(text, analog.recordLength);
  text += kLineEnd;
  text += "Sample Rate,";
  AppendSampleRate(text, analog.sampleRateShown, formats);
  text += kLineEnd;
  text += "Vertical Scale,";
  for (int k = 0; k < 4; ++k) {
    if (!analog.channels[k].enabled) continue;
    text += kAnalogLabels[k];
    AppendExp(text, analog.channels[k].scaleShown, numtext::kExpSigned);
  }
  text += kLineEnd;
  text += "Vertical Offset,";
  for (int k = 0; k < 4; ++k) {
    if (!analog.channels[k].enabled) continue;
    text += kAnalogLabels[k];
    AppendExp(text, analog.channels[k].offsetShown, numtext::kExpSigned);
  }
  text += kLineEnd;
  text += "Horizontal Scale,";
  AppendExp(text, analog.horizontalScale, numtext::kExpSigned);
  text += kLineEnd;
  text += "Second";
  // One "Volt" column for an enabled channel, in channel order; the cells of AnalogRows have to
  // follow the same selection and order.
  for (const AnalogChannel& channel : analog.channels) {
    if (channel.enabled) text += ",Volt";
  }
  text += kLineEnd;
  return text;
}

std::string DigitalHeader(const DecodedWaveform& waveform) {
  const DigitalTrace& digital = waveform.digital;
  const LayoutFormats& formats = FormatsOf(waveform.layout);
  std::string text = "Record Length,Digital:";
  AppendInt(text, digital.recordLength);
  text += kLineEnd;
  text += "Sample Rate,";
  AppendSampleRate(text, digital.sampleRateShown, formats);
  text += kLineEnd;
  text += "Horizontal Scale,";
  if (formats.digitalScaleFixed) AppendFixed(text, digital.horizontalScale, numtext::kFixedScale);
  else AppendExp(text, digital.horizontalScale, numtext::kExpSigned);
  text += kLineEnd;
  text += "Second";
  for (int j = 0; j < 16; ++j) {
    if (!digital.lines[j].enabled) continue;
    text += ",D";
    AppendInt(text, j);
  }
  text += kLineEnd;
  return text;
}

// Reads channel 0 without looking at its enabled flag; WriteMath takes the row count from the same
// channel.
std::string SingleMathHeader(const MathTrace& math) {
  const MathChannel& channel = math.channels[0];
  std::string text = "Record Length,Math:";
  AppendInt(text, channel.recordLength);
  text += kLineEnd;
  text += "Sample Interval,";
  AppendExp(text, channel.sampleInterval, numtext::kExpPlain);
  text += kLineEnd;
  text += "Vertical Scale,Math:";
  AppendExp(text, channel.scaleShown, numtext::kExpSigned);
  text += kLineEnd;
  text += "Vertical Offset,Math:";
  AppendExp(text, channel.offsetShown, numtext::kExpSigned);
  text += kLineEnd;
  text += "Horizontal Scale,";
  AppendExp(text, math.horizontalScale, numtext::kExpSigned);
  text += kLineEnd;
  text += "Second,Math";
  text += kLineEnd;
  return text;
}

// Puts the enabled functions' values on one line after `title`, with `appendValue` choosing the
// field and its number format. F1 with 1000 and F3 with 500 give "Record Length,F1:1000 F3:500".
template <typename AppendValue>
void AppendMathFunctionsLine(std::string& text, const MathTrace& math, const char* title, AppendValue appendValue) {
  text += title;
  for (int k = 0; k < 4; ++k) {
    if (!math.channels[k].enabled) continue;
    text += kMathLabels[k];
    appendValue(text, math.channels[k]);
  }
  text += kLineEnd;
}

std::string MathFunctionsHeader(const MathTrace& math) {
  std::string text;
  AppendMathFunctionsLine(text, math, "Record Length,",
                          [](std::string& t, const MathChannel& c) { AppendInt(t, c.recordLength); });
  AppendMathFunctionsLine(text, math, "Sample Interval,", [](std::string& t, const MathChannel& c) {
    AppendExp(t, c.sampleInterval, numtext::kExpPlain);
  });
  AppendMathFunctionsLine(text, math, "Vertical Scale,", [](std::string& t, const MathChannel& c) {
    AppendExp(t, c.scaleShown, numtext::kExpSigned);
  });
  AppendMathFunctionsLine(text, math, "Vertical Offset,", [](std::string& t, const MathChannel& c) {
    AppendExp(t, c.offsetShown, numtext::kExpSigned);
  });
  text += "Horizontal Scale,";
  AppendExp(text, math.horizontalScale, numtext::kExpSigned);
  text += kLineEnd;
  // Here a function has a time column of its own, and a comma follows the last one too: F1 and F3
  // give "Second,F1,Second,F3,".
  for (int k = 0; k < 4; ++k) {
    if (!math.channels[k].enabled) continue;
    text += "Second,F";
    AppendInt(text, k + 1);
    text += ",";
  }
  text += kLineEnd;
  return text;
}

void ReleaseAnalog(AnalogTrace& analog) {
  for (AnalogChannel& channel : analog.channels) channel.samples.Release();
}
void ReleaseDigital(DigitalTrace& digital) {
  for (DigitalLine& line : digital.lines) line.bits.Release();
}
void ReleaseMath(MathTrace& math) {
  for (MathChannel& channel : math.channels) channel.samples.Release();
}

// The inner block ends the life of `rows`, which was built on the trace, before the samples are
// released. The release follows a failed or stopped file as well as a finished one, so the samples
// cannot be written a second time; lengths and scales remain.
ResultCode WriteAnalog(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                       CallState& call) {
  const AnalogTrace& analog = waveform.analog;
  ResultCode code;
  {
    AnalogRows rows(analog, FormatsOf(waveform.layout).analogTimeAsExp);
    code = WriteTraceFile(options, inputPath, names::kAnalogTraceSuffix, AnalogHeader(waveform),
                          static_cast<std::uint32_t>(analog.recordLength), false, call, rows);
  }
  ReleaseAnalog(waveform.analog);
  return code;
}

ResultCode WriteDigital(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                        CallState& call) {
  const DigitalTrace& digital = waveform.digital;
  ResultCode code;
  {
    DigitalRows rows(digital);
    code = WriteTraceFile(options, inputPath, names::kDigitalTraceSuffix, DigitalHeader(waveform),
                          static_cast<std::uint32_t>(digital.recordLength), false, call, rows);
  }
  ReleaseDigital(waveform.digital);
  return code;
}

ResultCode WriteMath(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                     CallState& call) {
  const MathTrace& math = waveform.math;
  ResultCode code;
  if (math.style == MATH_SINGLE) {
    SingleMathRows rows(math);
    code = WriteTraceFile(options, inputPath, names::kMathTraceSuffix, SingleMathHeader(math),
                          static_cast<std::uint32_t>(math.channels[0].recordLength), false, call, rows);
  } else {
    std::uint32_t rowCount = 0;
    // The longest function sets the row count: 1000, 500, 0 and 0 give 1000. Disabled channels
    // take part as well. Lengths are compared unsigned, which is why WriteTraceFile is told to
    // read the count that way.
    for (const MathChannel& c : math.channels) rowCount = std::max(rowCount, static_cast<std::uint32_t>(c.recordLength));
    FunctionMathRows rows(math);
    code = WriteTraceFile(options, inputPath, names::kMathTraceSuffix, MathFunctionsHeader(math), rowCount, true, call,
                          rows);
  }
  ReleaseMath(waveform.math);
  return code;
}

// Memory for the cell tables, the headers or a chunk's text that cannot be
// had ends the file's writing as RC_MALLOC_FAILED ("malloc error").
template <typename Write>
ResultCode NothingThrown(Write write) {
  try {
    return write();
  } catch (const std::bad_alloc&) {
    Diagnostic("malloc error\n");
    return RC_MALLOC_FAILED;
  }
}

}  // namespace

std::FILE* OpenTraceFile(ConversionOptions& options, const char* inputPath, const char* suffix, std::string& path) {
  std::string& name = MakeBaseName(options, inputPath);
  // `name` is a reference, so the string that MakeBaseName returned now holds the full trace name
  // and keeps it after this call.
  name = names::ClassicTraceName(name, suffix);
  const auto directory = platform::OutputFolderOr(options.outputFolder);
  if (!directory) return nullptr;
  // Set before the open is tried, so that on failure the caller can name the file in its message.
  path = names::InFolder(*directory, name);
  // Appending keeps what earlier conversions wrote. The line ends are written
  // as "\r\n" explicitly, so the file is opened in binary on every platform.
  // Never through a link (ELOOP), and never into the input itself under
  // another name, which would have the rows appended to the capture.
  int error = 0;
  std::FILE* file = platform::OpenClassicOutput(path, true, error, inputPath);
  // The reason travels through errno because the return value is only the stream; WriteTraceFile
  // reads it straight after a null.
  errno = error;
  if (file == nullptr) return nullptr;
  // Each write goes to the file at once, so that a short write is seen there.
  std::setvbuf(file, nullptr, _IONBF, 0);
  // Recorded on opening, not on completion: a file whose rows later fail or are stopped is listed
  // too.
  options.written.push_back(path);
  return file;
}

std::span<const TraceGroup> TraceFileOrder(WaveformLayout layout) { return LayoutInfo(layout).fileOrder; }

bool HasTraceFile(const DecodedWaveform& waveform, TraceGroup group) {
  switch (group) {
    case TraceGroup::Analog: return HasEnabledChannel(waveform.analog);
    // Presence alone decides here, whereas the other groups need an enabled channel. A digital
    // group with all lines disabled therefore still counts as having a file.
    case TraceGroup::Digital: return waveform.digital.present;
    case TraceGroup::Math: return HasEnabledChannel(waveform.math);
  }
  return false;
}

// Covers all three groups whether or not they had a file, while the writers above release only the
// group they have just written.
void ReleaseSampleBlocks(DecodedWaveform& waveform) {
  ReleaseAnalog(waveform.analog);
  ReleaseDigital(waveform.digital);
  ReleaseMath(waveform.math);
}

ResultCode WriteWaveformCsv(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath) {
  CallState call;
  return WriteTraceFiles(waveform, [&](TraceGroup group) {
    // Wrapped around a single group, so running out of memory becomes that group's result, handed
    // to WriteTraceFiles like any other code.
    return NothingThrown([&] {
      switch (group) {
        case TraceGroup::Analog: return WriteAnalog(waveform, options, inputPath, call);
        case TraceGroup::Digital: return WriteDigital(waveform, options, inputPath, call);
        // Leaves the switch for the return below it, which gives the lambda a value on every path.
        case TraceGroup::Math: break;
      }
      return WriteMath(waveform, options, inputPath, call);
    });
  });
}
