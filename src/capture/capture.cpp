#include "capture/capture.h"

namespace capture {

CaptureInfo ReadCaptureInfo(const char* path) {
  CaptureInfo info;
  const InputKind kind = RecogniseInput(path);
  info.family = kind.family;
  info.layout = kind.layout;
  info.code = kind.code;
  return info;
}

ResultCode CountGroupRows(const char*, CaptureInfo&, std::size_t) { return RC_OK; }

RowRange RowsInTimeWindow(const GroupInfo&, double, double) { return {}; }

ResultCode StreamSamples(const char*, const CaptureInfo&, const SampleRequest&, const SampleConsumer&) {
  return RC_OK;
}

const char* FamilyName(InputFamily family) {
  switch (family) {
    case FAMILY_WAVEFORM: return "waveform";
    case FAMILY_MEASURE_LOG: return "measurement-log";
    case FAMILY_SAMPLE_LOG: return "sample-log";
    case FAMILY_UNKNOWN: break;
  }
  return "unknown";
}

const char* LayoutName(WaveformLayout layout) {
  switch (layout) {
    case LAYOUT_LEGACY: return "legacy";
    case LAYOUT_V2: return "version2";
    case LAYOUT_V3: return "version3";
    case LAYOUT_MARKED: return "marked";
  }
  return "legacy";
}

}  // namespace capture
