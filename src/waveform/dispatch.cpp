#include <algorithm>

#include "job/recognise.h"
#include "platform/byte_order.h"
#include "platform/platform.h"
#include "waveform/csv_writer.h"
#include "waveform/waveform.h"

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
  // A file with a log's magic is never read as a capture.
  if (kind.family != FAMILY_WAVEFORM) return RC_UNKNOWN_FILE;
  switch (kind.layout) {
    case LAYOUT_MARKED: return ReadMarkedWaveform(inputPath, options, writer);
    case LAYOUT_V3: return ReadWaveformV3(inputPath, options, writer);
    case LAYOUT_V2: return ReadWaveformV2(inputPath, options, writer);
    case LAYOUT_LEGACY: break;
  }
  return ReadLegacyWaveform(inputPath, options, writer);
}

WaveformLayout WaveformLayoutOf(const std::uint8_t* probe) {
  if (platform::LoadU32(probe, 36) == WAVEFORM_MARKER) return LAYOUT_MARKED;
  switch (platform::LoadU32(probe, 0)) {
    case 3: return LAYOUT_V3;
    case 2: return LAYOUT_V2;
    default: return LAYOUT_LEGACY;
  }
}

std::string& MakeBaseName(ConversionOptions& options, const char* inputPath) {
  const std::string_view path(inputPath != nullptr ? inputPath : "");
  const std::size_t separator = platform::LastFolderSeparator(path);
  const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  options.baseName.assign(name.substr(0, name.rfind('.')));
  return options.baseName;
}

ResultCode WriteDecodedWaveform(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                                WaveformWriter writer) {
  const auto groups = TraceFileOrder(waveform.layout);
  const bool hasFile = std::any_of(groups.begin(), groups.end(),
                                   [&](TraceGroup group) { return HasTraceFile(waveform, group); });
  if (!hasFile) {
    ReleaseSampleBlocks(waveform);
    return NoTraceFileCode(waveform.layout);
  }
  return (writer != nullptr ? writer : WriteWaveformCsv)(waveform, options, inputPath);
}
