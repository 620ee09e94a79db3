#include "waveform/layouts.h"

namespace {

// In the order of the probe's tests: the marker wins over a version word.
const WaveformLayoutInfo* const kLayouts[] = {
    &kMarkedLayout,
    &kVersion3Layout,
    &kVersion2Layout,
    &kLegacyLayout,
};

}  // namespace

std::span<const WaveformLayoutInfo* const> WaveformLayouts() { return kLayouts; }

const WaveformLayoutInfo& LayoutInfo(WaveformLayout layout) {
  for (const WaveformLayoutInfo* info : kLayouts) {
    if (info->layout == layout) return *info;
  }
  return *kLayouts[std::size(kLayouts) - 1];
}

ResultCode NoTraceFileCode(WaveformLayout layout) { return LayoutInfo(layout).noTraceFile; }
