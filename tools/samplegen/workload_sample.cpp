// The benchmark's workloads: one capture or log per name, of a given size.
#include "samples.h"

namespace {

// The legacy layout with only its sixteen digital lines, `points` samples each,
// square waves of different periods.
LegacyCapture SixteenLineCapture(std::uint32_t points) {
  LegacyCapture c;
  c.horizontalScale = 100;
  c.horizontalScaleMagnitude = 6;  // 100 us per division
  c.digitalOn = 1;
  c.digitalRecordLength = points;
  c.digitalSampleRate = 1;
  c.digitalSampleRateMagnitude = 10;  // 1 MS/s
  for (std::uint32_t j = 0; j < 16; ++j) {
    c.lineOn[j] = 1;
    c.lineBits[j] = SquareBits(points, 3u + 7u * j);
  }
  return c;
}

}  // namespace

const std::vector<WorkloadInfo>& Workloads() {
  static const std::vector<WorkloadInfo> kWorkloads = {
      {"W1", "version 2, four 8-bit analog channels", "points", 2000000, false},
      {"W2", "version 2, two 16-bit channels plus F1 and F2", "points", 2000000, false},
      {"W3", "legacy, 16 digital lines", "points", 4000000, false},
      {"W4", "sample log, 4 channels", "frames", 400, true},
      {"W5", "measurement log, 8 traces", "records", 2000000, true},
  };
  return kWorkloads;
}

bool WorkloadBytes(const std::string& name, std::uint32_t size, Bytes& bytes) {
  if (name == "W1") {
    bytes = VersionCaptureBytes(FourChannelVersionCapture(size));
  } else if (name == "W2") {
    bytes = VersionCaptureBytes(WideMathVersionCapture(size));
  } else if (name == "W3") {
    bytes = LegacyCaptureBytes(SixteenLineCapture(size));
  } else if (name == "W4") {
    bytes = SampleLogBytes(DemoSampleLog(4, size));
  } else if (name == "W5") {
    bytes = MeasureLogBytes(DemoMeasureLog(8, size));
  } else {
    return false;
  }
  return true;
}

bool WriteWorkload(const std::string& name, const std::string& path, std::uint32_t size) {
  Bytes bytes;
  return WorkloadBytes(name, size, bytes) && WriteFileBytes(path, bytes);
}
