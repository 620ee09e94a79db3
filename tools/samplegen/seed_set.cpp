/*
 * Builds the in-memory list of named sample files: captures in the legacy, version 2, version 3
 * and marked layouts, plus measurement and sample logs. Each entry pairs a file name with the
 * bytes that a layout's writer makes from a filled-in capture or log. Small helpers first adjust a
 * demonstration capture where a variant is wanted, and the samples from OddTextSamples close the
 * list.
 */
#include "samples.h"

namespace {

constexpr std::uint32_t kSeedPoints = 200;

// The demonstration capture with one group left: its analog channels alone.
LegacyCapture AnalogOnlyLegacyCapture(std::uint32_t points) {
  LegacyCapture c = DemoLegacyCapture(points);
  c.mathOn = 0;
  c.digitalOn = 0;
  return c;
}

MarkedCapture DigitalOnlyMarkedCapture(std::uint32_t points) {
  MarkedCapture c = DemoMarkedCapture(points);
  c.channelOn = {};
  return c;
}

// Changing the number alone is enough, because VersionCaptureBytes takes the offsets and header
// size from c.version when it writes; the same field values then land in the aligned layout.
VersionCapture Version3(VersionCapture c) {
  c.version = 3;
  return c;
}

}  // namespace

std::vector<SampleFile> SeedSamples() {
  const std::uint32_t n = kSeedPoints;
  std::vector<SampleFile> files;
  files.push_back({"legacy.bin", LegacyCaptureBytes(DemoLegacyCapture(n))});
  files.push_back({"legacy-analog.bin", LegacyCaptureBytes(AnalogOnlyLegacyCapture(n))});
  files.push_back({"version2.bin", VersionCaptureBytes(DemoVersionCapture(n, 2))});
  files.push_back({"version2-four.bin", VersionCaptureBytes(FourChannelVersionCapture(n))});
  files.push_back({"version2-wide-math.bin", VersionCaptureBytes(WideMathVersionCapture(n))});
  files.push_back({"version3.bin", VersionCaptureBytes(DemoVersionCapture(n, 3))});
  files.push_back({"version3-four.bin", VersionCaptureBytes(Version3(FourChannelVersionCapture(n)))});
  files.push_back({"marked.bin", MarkedCaptureBytes(DemoMarkedCapture(n))});
  files.push_back({"marked-digital.bin", MarkedCaptureBytes(DigitalOnlyMarkedCapture(n))});
  files.push_back({"measure-1.mlg", MeasureLogBytes(DemoMeasureLog(1, 20))});
  files.push_back({"measure-4.mlg", MeasureLogBytes(DemoMeasureLog(4, 40))});
  files.push_back({"measure-8.mlg", MeasureLogBytes(DemoMeasureLog(8, 30))});
  files.push_back({"samples-1.slg", SampleLogBytes(DemoSampleLogOfPoints(1, 300))});
  files.push_back({"samples-2.slg", SampleLogBytes(DemoSampleLogOfPoints(2, 100))});
  files.push_back({"samples-4.slg", SampleLogBytes(DemoSampleLogOfPoints(4, 50))});
  for (SampleFile& file : OddTextSamples()) files.push_back(std::move(file));
  return files;
}
