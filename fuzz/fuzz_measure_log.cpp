// Any bytes as a measurement log.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "loggers/measure_log.h"

// Stores the bytes as log.mlg, converts them to log.csv beside it with a freshly initialised
// header, and passes the result code to FinishInput for checking.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzzing::WriteInput("log.mlg", data, size);
  const std::string output = fuzzing::ScratchPath("log.csv");
  MeasureLogHeader header;
  InitMeasureLogHeader(header);
  fuzzing::FinishInput(ConvertMeasureLog(input.c_str(), header, output.c_str()));
  return 0;
}
