/*
 * Builds the demonstration set in memory by passing each demo description through its byte
 * encoder. One point count sizes all the files; writing them to disk is left to the caller.
 */
#include "samples.h"

std::vector<SampleFile> DemoSamples(std::uint32_t points) {
  std::vector<SampleFile> files;
  files.push_back({"legacy.bin", LegacyCaptureBytes(DemoLegacyCapture(points))});
  files.push_back({"version2.bin", VersionCaptureBytes(DemoVersionCapture(points, 2))});
  files.push_back({"version3.bin", VersionCaptureBytes(DemoVersionCapture(points, 3))});
  files.push_back({"marked.bin", MarkedCaptureBytes(DemoMarkedCapture(points))});
  files.push_back({"measure.mlg", MeasureLogBytes(DemoMeasureLog(4, points))});
  files.push_back({"samples.slg", SampleLogBytes(DemoSampleLogOfPoints(2, points))});
  return files;
}
