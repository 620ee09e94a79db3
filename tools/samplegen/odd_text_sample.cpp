// Logs whose texts a terminal or a picture library must not be given as
// they are: escape sequences (ESC ] 0; retitles a terminal, ESC [ 2 J clears
// it), the C1 control CSI written as UTF-8, and bytes that are not UTF-8.
#include "samples.h"

MeasureLog OddTextMeasureLog(std::uint32_t records) {
  MeasureLog log = DemoMeasureLog(2, records);
  log.modelNumber = "\x1b]0;owned\x07TW";
  log.serialNumber = "S\xff\xfe";
  log.softwareVersion = "\xc2\x9b" "2J";
  log.traces[0] = {"C\x1b[2J", "Vpp\xff", "CH1", "", "V\xff"};
  log.traces[1] = {"CH\xff", "Mean", "CH2", "", "\x1b[31m"};
  return log;
}

SampleLog OddTextSampleLog(std::uint32_t points) {
  SampleLog log = DemoSampleLogOfPoints(2, points);
  log.modelNumber = "\x1b]0;owned\x07TW";
  log.serialNumber = "S\xff\xfe";
  log.channels[0].verticalUnits = "V\x1b[2J";
  log.channels[1].verticalUnits = "\xff\xfe";
  return log;
}

std::vector<SampleFile> OddTextSamples() {
  return {{"odd-texts.mlg", MeasureLogBytes(OddTextMeasureLog(20))},
          {"odd-texts.slg", SampleLogBytes(OddTextSampleLog(300))}};
}
