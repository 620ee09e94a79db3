/*
 * Leads a capture from its first bytes to its layout's reader, and the decoded record on to a
 * writer. The layout table settles recognition, reading and the result when nothing can be
 * written. A record reaches a writer only if at least one of its groups has a file.
 */
#include <algorithm>

#include "base/byte_order.h"
#include "platform/platform.h"
#include "waveform/csv_writer.h"
#include "waveform/layouts.h"
#include "waveform/waveform.h"

ResultCode ReadWaveformOfLayout(ConversionOptions& options, const char* inputPath, WaveformLayout layout,
                                WaveformWriter writer) {
  return LayoutInfo(layout).read(inputPath, options, writer);
}

WaveformLayout WaveformLayoutOf(const std::uint8_t* probe) {
  const auto layouts = WaveformLayouts();
  for (const WaveformLayoutInfo* info : layouts) {
    // A null test accepts every probe, so a descriptor listed after it would never be reached.
    if (info->recognises == nullptr || info->recognises(probe)) return info->layout;
  }
  return layouts.back()->layout;
}

std::string& MakeBaseName(ConversionOptions& options, const char* inputPath) {
  const std::string_view path(inputPath != nullptr ? inputPath : "");
  const std::size_t separator = platform::LastFolderSeparator(path);
  const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  // Only the last extension goes: a.b.bin gives a.b. Without a dot, rfind returns npos and the
  // name stays whole.
  options.baseName.assign(name.substr(0, name.rfind('.')));
  return options.baseName;
}

ResultCode WriteDecodedWaveform(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                                WaveformWriter writer) {
  const auto groups = TraceFileOrder(waveform.layout);
  const bool hasFile = std::any_of(groups.begin(), groups.end(),
                                   [&](TraceGroup group) { return HasTraceFile(waveform, group); });
  if (!hasFile) {
    // No writer runs on this path, so the blocks are released here.
    ReleaseSampleBlocks(waveform);
    return NoTraceFileCode(waveform.layout);
  }
  return (writer != nullptr ? writer : WriteWaveformCsv)(waveform, options, inputPath);
}
