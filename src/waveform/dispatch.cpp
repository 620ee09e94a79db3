#include <array>
#include <cstdio>

#include "job/diagnostics.h"
#include "platform/byte_order.h"
#include "platform/platform.h"
#include "waveform/csv_writer.h"
#include "waveform/waveform.h"

namespace {

// Reads the probe from the start of an open capture; bytes past the end of a
// short file stay 0.
WaveformLayout ReadLayoutProbe(std::FILE* file) {
  std::array<std::uint8_t, 64> probe{};
  (void)std::fread(probe.data(), 1, WAVEFORM_PROBE_BYTES, file);
  return WaveformLayoutOf(probe.data());
}

}  // namespace

ResultCode ConvertWaveform(ConversionOptions& options, const char* inputPath) {
  return ConvertWaveformWith(options, inputPath, nullptr);
}

ResultCode ConvertWaveformWith(ConversionOptions& options, const char* inputPath, WaveformWriter writer) {
  std::FILE* file = std::fopen(inputPath, "rb");
  if (file == nullptr) {
    Diagnostic("open bin file error\n");
    return RC_OPEN_FAILED;
  }
  if (options.horizontalHalfDivisions == 0 || options.codesPerDivision == 0) {
    std::fclose(file);
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  const WaveformLayout layout = ReadLayoutProbe(file);
  std::fclose(file);
  switch (layout) {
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

ResultCode ProbeWaveformLayout(const char* path, WaveformLayout& layout) {
  std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) return RC_OPEN_FAILED;
  layout = ReadLayoutProbe(file);
  std::fclose(file);
  return RC_OK;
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
  return (writer != nullptr ? writer : WriteWaveformCsv)(waveform, options, inputPath);
}
