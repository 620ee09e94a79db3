#include "samples.h"

std::vector<SampleFile> DemoSamples(std::uint32_t points) {
  std::vector<SampleFile> files;
  files.push_back({"legacy.bin", LegacyCaptureBytes(DemoLegacyCapture(points))});
  return files;
}
