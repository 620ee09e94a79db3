// Any bytes as a sample log.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "loggers/sample_log.h"

// Writes the bytes to log.slg, converts that file to log.csv with a freshly initialised header,
// and lets FinishInput judge the returned code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzzing::WriteInput("log.slg", data, size);
  const std::string output = fuzzing::ScratchPath("log.csv");
  SampleLogHeader header;
  InitSampleLogHeader(header);
  fuzzing::FinishInput(ConvertSampleLog(input.c_str(), header, output.c_str()));
  return 0;
}
