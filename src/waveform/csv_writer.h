// The one writer of the waveform trace files, fed by every layout reader.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "waveform/conversion_options.h"
#include "base/result_code.h"
#include "waveform/decoded_waveform.h"
#include "waveform/layouts.h"

inline constexpr std::int32_t ROWS_PER_WRITE = 100000;

// Writes the present groups in the layout's order into the current directory,
// appending to existing files. Returns RC_OK, or RC_WRITE_FAILED at the first
// failure (no later group is written). Releases every sample block.
ResultCode WriteWaveformCsv(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath);

// The trace groups in the order a layout writes their files (its descriptor's).
std::span<const TraceGroup> TraceFileOrder(WaveformLayout layout);
// A group has a file when a channel of it is enabled, or, for the digital
// group, when it is present.
bool HasTraceFile(const DecodedWaveform& waveform, TraceGroup group);
void ReleaseSampleBlocks(DecodedWaveform& waveform);

// Calls writeFile(group) for each group that has a file, in the layout's
// order, until one does not return RC_OK; then releases every sample block.
template <typename WriteFile>
ResultCode WriteTraceFiles(DecodedWaveform& waveform, WriteFile writeFile) {
  ResultCode code = RC_OK;
  for (TraceGroup group : TraceFileOrder(waveform.layout)) {
    if (HasTraceFile(waveform, group)) code = writeFile(group);
    if (code != RC_OK) break;
  }
  ReleaseSampleBlocks(waveform);
  return code;
}

// Opens the current directory's file named after the input with `suffix`
// appended, for appending, and tells its path; nullptr when it cannot be opened.
std::FILE* OpenTraceFile(ConversionOptions& options, const char* inputPath, const char* suffix,
                         std::string& path);
