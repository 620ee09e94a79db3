// What the job hands to the waveform converters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ConversionOptions {
  std::int32_t horizontalHalfDivisions = 0;  // divisions from the screen centre to its left edge
  std::int32_t codesPerDivision = 0;         // sample codes per vertical division
  std::string baseName;                      // the input's file name without folder and extension
  std::string outputFolder;                  // where the trace files go; empty: the current directory
  std::vector<std::string> written;          // the trace files opened for the rows, in order
};
