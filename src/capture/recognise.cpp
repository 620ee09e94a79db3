/*
 * Tells logs from waveform captures by a file's first bytes, and sends captures on to the waveform
 * reader. Each outcome travels as an InputKind, whose code has to be checked before its family or
 * layout means anything. The conversion entries chain into one another: the path is recognised
 * first, then ReadWaveformOfLayout gets the path and the layout, not the probed handle.
 */
#include "capture/recognise.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/output_names.h"
#include "base/diagnostics.h"
#include "loggers/logger_file.h"
#include "platform/platform.h"
#include "waveform/layouts.h"
#include "waveform/waveform.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

InputKind Refused(ResultCode code) {
  InputKind kind;
  kind.code = code;
  return kind;
}

// The output path is built only to learn whether one can be made; the string is dropped.
InputKind LogKind(const char* path, const char* extension, InputFamily family) {
  std::string output;
  if (!HasFamilyExtension(path, extension) || MakeOutputPath(output, path) != 0) return Refused(RC_UNKNOWN_FILE);
  InputKind kind;
  kind.family = family;
  return kind;
}

}  // namespace

bool HasFamilyExtension(const char* path, const char* extension) {
  if (path == nullptr) return false;
  const std::string_view text(path);
  const std::string_view wanted(extension);
  // Adding on the left avoids an unsigned wrap when the path is the shorter. "run.MLG" with ".mlg"
  // tries 0 to 3 and matches at 3. Only the path is lowered, so the extension must come in lower
  // case.
  for (std::size_t at = 0; at + wanted.size() <= text.size(); ++at) {
    const auto same = [](char lower, char c) { return lower == LowerAscii(c); };
    if (std::equal(wanted.begin(), wanted.end(), text.begin() + static_cast<std::ptrdiff_t>(at), same)) return true;
  }
  return false;
}

// The caller closes `file` whenever it is not null, even on a refusal: a misnamed log is refused
// after opening.
InputKind RecogniseOpenedInput(const char* path, std::FILE*& file) {
  file = nullptr;
  if (path == nullptr || platform::KindOfPath(path) == platform::PathKind::Other) return Refused(RC_OPEN_FAILED);
  file = platform::OpenInput(path);
  if (file == nullptr) {
    Diagnostic("open bin file error\n");
    return Refused(RC_OPEN_FAILED);
  }
  // Bytes past the end of a short file stay 0.
  std::array<std::uint8_t, 64> probe{};
  // A positioned read: the stream fills no buffer of its own for the probe.
  const std::size_t got = platform::ReadAt(file, 0, probe.data(), WAVEFORM_PROBE_BYTES);

  if (got >= kLoggerMagicBytes) {
    if (HasLoggerMagic(probe.data(), "MSLG")) return LogKind(path, ".mlg", FAMILY_MEASURE_LOG);
    if (HasLoggerMagic(probe.data(), "SPLG")) return LogKind(path, ".slg", FAMILY_SAMPLE_LOG);
  }
  InputKind kind;
  kind.family = FAMILY_WAVEFORM;
  kind.layout = WaveformLayoutOf(probe.data());
  return kind;
}

InputKind RecogniseInput(const char* path) {
  std::FILE* file = nullptr;
  const InputKind kind = RecogniseOpenedInput(path, file);
  if (file != nullptr) std::fclose(file);
  return kind;
}

ResultCode ConvertWaveform(ConversionOptions& options, const char* inputPath) {
  return ConvertWaveformWith(options, inputPath, nullptr);
}

ResultCode ConvertWaveformWith(ConversionOptions& options, const char* inputPath, WaveformWriter writer) {
  return ConvertRecognisedWaveform(options, inputPath, RecogniseInput(inputPath), writer);
}

ResultCode ConvertRecognisedWaveform(ConversionOptions& options, const char* inputPath, const InputKind& kind,
                                     WaveformWriter writer) {
  if (kind.code != RC_OK) return kind.code;
  if (options.horizontalHalfDivisions == 0 || options.codesPerDivision == 0) return RC_BAD_WAVEFORM_PARAMETER;
  // A well-named log arrives with RC_OK, so this test keeps it from the waveform reader.
  if (kind.family != FAMILY_WAVEFORM) return RC_UNKNOWN_FILE;
  return ReadWaveformOfLayout(options, inputPath, kind.layout, writer);
}
