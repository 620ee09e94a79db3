// The one writer of the waveform trace files, fed by every layout reader.
#pragma once

#include <cstdio>
#include <string>

#include "job/conversion_options.h"
#include "job/result_code.h"
#include "waveform/decoded_waveform.h"

inline constexpr std::int32_t ROWS_PER_WRITE = 100000;

// Writes the present groups in the layout's order into the current directory,
// appending to existing files. Returns RC_OK, or RC_WRITE_FAILED at the first
// failure (no later group is written). Releases every sample block.
ResultCode WriteWaveformCsv(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath);

// One trace file each; RC_OK or RC_WRITE_FAILED.
ResultCode WriteAnalogTraceFile(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath);
ResultCode WriteDigitalTraceFile(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath);
ResultCode WriteMathTraceFile(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath);

// Opens the current directory's file named after the input with `suffix`
// appended, for appending, and tells its path; nullptr when it cannot be opened.
std::FILE* OpenTraceFile(ConversionOptions& options, const char* inputPath, const char* suffix,
                         std::string& path);
