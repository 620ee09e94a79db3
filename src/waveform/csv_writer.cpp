#include "waveform/csv_writer.h"

#include <algorithm>
#include <span>
#include <string>

#include "job/diagnostics.h"
#include "job/status.h"
#include "platform/platform.h"
#include "text/number_text.h"
#include "waveform/waveform.h"

namespace {

using numtext::AppendExp;
using numtext::AppendFixed;
using numtext::AppendInt;

constexpr const char* kLineEnd = "\r\n";

// The number formats that differ between layouts.
struct LayoutFormats {
  bool sampleRateAsExp;                     // "%+8.6lE" instead of "%.1Lf"
  bool digitalScaleFixed;                   // "%12.9Lf" instead of "%+8.6LE"
  bool analogTimeAsExp;                     // "%+8.6lE" instead of "%14.11Lf"
};

LayoutFormats FormatsOf(WaveformLayout layout) {
  switch (layout) {
    case LAYOUT_LEGACY: return {false, false, false};
    case LAYOUT_V2:
    case LAYOUT_V3: return {false, true, true};
    case LAYOUT_MARKED: return {true, true, true};
  }
  return {false, false, false};
}

void AppendSampleRate(std::string& text, double rate, const LayoutFormats& formats) {
  if (formats.sampleRateAsExp) AppendExp(text, rate, numtext::kExpSigned);
  else AppendFixed(text, rate, numtext::kFixedOneDecimal);
}

void AppendTime(std::string& text, double time, bool asExp) {
  if (asExp) AppendExp(text, time, numtext::kExpSigned);
  else AppendFixed(text, time, numtext::kFixedTime);
}

// The tracked state of one WriteWaveformCsv call.
struct WriteProgress {
  int lastPercent = 0;
};

// A code converted to volts, rounded to single precision as it is printed.
float CodeToVolts(const SampleBlock& samples, int sampleBytes, std::int64_t row, double voltsPerDivision,
                  double codesPerDivision, double offsetVolts) {
  int code;
  int centre;
  if (sampleBytes == 2) {
    const auto at = static_cast<std::size_t>(row) * 2;
    code = samples[at] | samples[at + 1] << 8;
    centre = 32768;
  } else {
    code = samples[static_cast<std::size_t>(row)];
    centre = 128;
  }
  return static_cast<float>(static_cast<double>(code - centre) * voltsPerDivision / codesPerDivision - offsetVolts);
}

void AppendVolts(std::string& text, float volts) { AppendExp(text, static_cast<double>(volts), numtext::kExpSigned); }

int DigitalBit(const SampleBlock& bits, std::int64_t row) {
  return (bits[static_cast<std::size_t>(row / 8)] >> (row % 8)) & 1;
}

// Writes all of `text`; false when fewer bytes were stored.
bool WriteAll(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

ResultCode FailWrite(std::FILE* file, const std::string& path) {
  std::fclose(file);
  Diagnostic("write = failed!" + path + "\n");
  return RC_WRITE_FAILED;
}

// The common steps of every trace file: open, write the header, then the
// rows in chunks of ROWS_PER_WRITE with progress after each write.
// `rows` is a count that the file's rules compare either signed or unsigned;
// appendRow adds the text of one row without its line end.
template <typename AppendRow>
ResultCode WriteTraceFile(ConversionOptions& options, const char* inputPath, const char* suffix,
                          const std::string& header, std::uint32_t rows, bool rowsUnsigned,
                          WriteProgress& progress, AppendRow appendRow) {
  const std::int64_t rowCount =
      rowsUnsigned ? static_cast<std::int64_t>(rows) : static_cast<std::int64_t>(static_cast<std::int32_t>(rows));
  const std::int64_t chunk = std::min<std::int64_t>(rows, ROWS_PER_WRITE);

  std::string path;
  std::FILE* file = OpenTraceFile(options, inputPath, suffix, path);
  if (file == nullptr) {
    Diagnostic("fopen csv file error!\n");
    return RC_WRITE_FAILED;
  }
  if (!WriteAll(file, header)) return FailWrite(file, path);

  std::string text;
  std::int64_t nextWrite = chunk - 1;
  for (std::int64_t row = 0; row < rowCount; ++row) {
    appendRow(text, row);
    text += kLineEnd;
    if (row != nextWrite && row != rowCount - 1) continue;
    if (!WriteAll(file, text)) return FailWrite(file, path);
    text.clear();
    nextWrite += chunk;
    const auto percent = static_cast<int>(static_cast<double>(row) / static_cast<double>(rows) * 100.0);
    if (percent != progress.lastPercent) {
      progress.lastPercent = percent;
      ReportProgress(static_cast<float>(percent) / 100.0f);
    }
  }
  if (std::fclose(file) != 0) {
    Diagnostic("write = failed!" + path + "\n");
    return RC_WRITE_FAILED;
  }
  return RC_OK;
}

const char* const kAnalogLabels[4] = {"CH1:", " CH2:", " CH3:", " CH4:"};
const char* const kMathLabels[4] = {"F1:", " F2:", " F3:", " F4:"};

std::string AnalogHeader(const DecodedWaveform& waveform) {
  const AnalogTrace& analog = waveform.analog;
  const LayoutFormats formats = FormatsOf(waveform.layout);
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
  for (const AnalogChannel& channel : analog.channels) {
    if (channel.enabled) text += ",Volt";
  }
  text += kLineEnd;
  return text;
}

std::string DigitalHeader(const DecodedWaveform& waveform) {
  const DigitalTrace& digital = waveform.digital;
  const LayoutFormats formats = FormatsOf(waveform.layout);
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
  for (AnalogChannel& channel : analog.channels) SampleBlock().swap(channel.samples);
}
void ReleaseDigital(DigitalTrace& digital) {
  for (DigitalLine& line : digital.lines) SampleBlock().swap(line.bits);
}
void ReleaseMath(MathTrace& math) {
  for (MathChannel& channel : math.channels) SampleBlock().swap(channel.samples);
}

ResultCode WriteAnalog(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                       WriteProgress& progress) {
  const AnalogTrace& analog = waveform.analog;
  const bool timeAsExp = FormatsOf(waveform.layout).analogTimeAsExp;
  const ResultCode code = WriteTraceFile(
      options, inputPath, "_Analog_Trace.csv", AnalogHeader(waveform), static_cast<std::uint32_t>(analog.recordLength),
      false, progress, [&](std::string& text, std::int64_t row) {
        AppendTime(text, analog.firstTime + static_cast<double>(row) * analog.sampleInterval, timeAsExp);
        for (const AnalogChannel& channel : analog.channels) {
          if (!channel.enabled) continue;
          text += ',';
          AppendVolts(text, CodeToVolts(channel.samples, analog.sampleBytes, row, channel.voltsPerDivision,
                                        channel.codesPerDivision, channel.offsetVolts));
        }
      });
  ReleaseAnalog(waveform.analog);
  return code;
}

ResultCode WriteDigital(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                        WriteProgress& progress) {
  const DigitalTrace& digital = waveform.digital;
  const ResultCode code = WriteTraceFile(
      options, inputPath, "_Digital_Trace.csv", DigitalHeader(waveform),
      static_cast<std::uint32_t>(digital.recordLength), false, progress, [&](std::string& text, std::int64_t row) {
        AppendFixed(text, digital.firstTime + static_cast<double>(row) * digital.sampleInterval, numtext::kFixedTime);
        for (const DigitalLine& line : digital.lines) {
          if (!line.enabled) continue;
          text += ',';
          text += static_cast<char>('0' + DigitalBit(line.bits, row));
        }
      });
  ReleaseDigital(waveform.digital);
  return code;
}

ResultCode WriteMath(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                     WriteProgress& progress) {
  const MathTrace& math = waveform.math;
  ResultCode code;
  if (math.style == MATH_SINGLE) {
    const MathChannel& channel = math.channels[0];
    code = WriteTraceFile(options, inputPath, "_Math_Trace.csv", SingleMathHeader(math),
                          static_cast<std::uint32_t>(channel.recordLength), false, progress,
                          [&](std::string& text, std::int64_t row) {
                            AppendFixed(text, math.firstTime + static_cast<double>(row) * channel.sampleInterval,
                                        numtext::kFixedTime);
                            text += ',';
                            AppendVolts(text, CodeToVolts(channel.samples, math.sampleBytes, row,
                                                          channel.voltsPerDivision, math.codesPerDivision,
                                                          channel.offsetVolts));
                          });
  } else {
    std::uint32_t rows = 0;
    for (const MathChannel& channel : math.channels) rows = std::max(rows, static_cast<std::uint32_t>(channel.recordLength));
    code = WriteTraceFile(options, inputPath, "_Math_Trace.csv", MathFunctionsHeader(math), rows, true, progress,
                          [&](std::string& text, std::int64_t row) {
                            for (const MathChannel& channel : math.channels) {
                              if (!channel.enabled) continue;
                              if (row >= static_cast<std::int64_t>(static_cast<std::uint32_t>(channel.recordLength))) {
                                text += ",,";
                                continue;
                              }
                              AppendExp(text, math.firstTime + static_cast<double>(row) * channel.sampleInterval,
                                        numtext::kExpSigned);
                              text += ',';
                              AppendVolts(text, CodeToVolts(channel.samples, math.sampleBytes, row,
                                                            channel.voltsPerDivision, math.codesPerDivision,
                                                            channel.offsetVolts));
                              text += ',';
                            }
                          });
  }
  ReleaseMath(waveform.math);
  return code;
}

bool AnyAnalogEnabled(const AnalogTrace& analog) {
  return std::any_of(analog.channels.begin(), analog.channels.end(), [](const AnalogChannel& c) { return c.enabled; });
}
bool AnyMathEnabled(const MathTrace& math) {
  return std::any_of(math.channels.begin(), math.channels.end(), [](const MathChannel& c) { return c.enabled; });
}

enum class Group { Analog, Digital, Math };

}  // namespace

std::FILE* OpenTraceFile(ConversionOptions& options, const char* inputPath, const char* suffix, std::string& path) {
  std::string& name = MakeBaseName(options, inputPath);
  name += suffix;
  const auto directory = platform::CurrentDirectory();
  if (!directory) return nullptr;
  path = *directory + platform::kFolderSeparator + name;
  // A trace file name that leads to the input itself (through a link) would
  // have the rows appended to the capture.
  if (platform::IsSameFile(inputPath, path.c_str())) return nullptr;
  // Appending keeps what earlier conversions wrote. The line ends are written
  // as "\r\n" explicitly, so the file is opened in binary on every platform.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  // Each write goes to the file at once, so that a short write is seen there.
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

ResultCode WriteAnalogTraceFile(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath) {
  WriteProgress progress;
  return WriteAnalog(waveform, options, inputPath, progress);
}
ResultCode WriteDigitalTraceFile(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath) {
  WriteProgress progress;
  return WriteDigital(waveform, options, inputPath, progress);
}
ResultCode WriteMathTraceFile(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath) {
  WriteProgress progress;
  return WriteMath(waveform, options, inputPath, progress);
}

ResultCode WriteWaveformCsv(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath) {
  static constexpr Group kLegacyOrder[] = {Group::Analog, Group::Digital, Group::Math};
  static constexpr Group kVersionOrder[] = {Group::Analog, Group::Math, Group::Digital};
  static constexpr Group kMarkedOrder[] = {Group::Analog, Group::Digital};
  std::span<const Group> order = kLegacyOrder;
  if (waveform.layout == LAYOUT_V2 || waveform.layout == LAYOUT_V3) order = kVersionOrder;
  if (waveform.layout == LAYOUT_MARKED) order = kMarkedOrder;

  WriteProgress progress;
  ResultCode code = RC_OK;
  for (Group group : order) {
    if (group == Group::Analog && AnyAnalogEnabled(waveform.analog)) {
      code = WriteAnalog(waveform, options, inputPath, progress);
    } else if (group == Group::Digital && waveform.digital.present) {
      code = WriteDigital(waveform, options, inputPath, progress);
    } else if (group == Group::Math && AnyMathEnabled(waveform.math)) {
      code = WriteMath(waveform, options, inputPath, progress);
    }
    if (code != RC_OK) break;
  }
  ReleaseAnalog(waveform.analog);
  ReleaseDigital(waveform.digital);
  ReleaseMath(waveform.math);
  return code;
}
