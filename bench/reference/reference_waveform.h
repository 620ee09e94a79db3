// The straightforward waveform writer: one snprintf call per number into a
// growing string, rows written 100000 at a time. It sets the bytes and the
// progress posts that WriteWaveformCsv must match, and is the yardstick of
// the writer's benchmark.
#pragma once

#include "waveform/conversion_options.h"
#include "base/result_code.h"
#include "waveform/decoded_waveform.h"

// Same files, headers, order, writes, progress and failures as
// WriteWaveformCsv; releases every sample block.
ResultCode ReferenceWriteWaveformCsv(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath);
