// Any bytes as a waveform capture, through the entry the job calls: the
// probe picks the legacy layout, version 2, version 3 or the marked layout.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "waveform/conversion_options.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzzing::WriteInput("capture.bin", data, size);
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  fuzzing::FinishInput(ConvertWaveform(options, input.c_str()));
  return 0;
}
