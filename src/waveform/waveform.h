// The waveform entry: recognise the layout of a capture and run its reader.
#pragma once

#include <cstdint>
#include <string>

#include "waveform/conversion_options.h"
#include "base/result_code.h"

inline constexpr std::uint32_t WAVEFORM_MARKER = 56506;  // word at byte 36 of the marked layout
inline constexpr std::size_t WAVEFORM_PROBE_BYTES = 60;

#include "waveform/decoded_waveform.h"

// What a reader hands its decoded capture to: WriteWaveformCsv, or another
// writer of the same files (the benchmark's reference writer).
using WaveformWriter = ResultCode (*)(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath);

// The layout that the first WAVEFORM_PROBE_BYTES bytes of a capture announce
// (`probe` holds them, bytes past the end of a short file as 0): the marker
// word at byte 36 first, then the version word at byte 0, else legacy.
WaveformLayout WaveformLayoutOf(const std::uint8_t* probe);
// Reads a capture of `layout` and hands it to `writer`. The caller has
// recognised the layout and checked the options' screen geometry: the entries
// of capture/recognise.h do both, and are the only way here.
ResultCode ReadWaveformOfLayout(ConversionOptions& options, const char* inputPath, WaveformLayout layout,
                                WaveformWriter writer);

// `writer`, or WriteWaveformCsv when it is null.
ResultCode WriteDecodedWaveform(DecodedWaveform& waveform, ConversionOptions& options, const char* inputPath,
                                WaveformWriter writer);

// The input's file name without folder and last extension, stored in
// options.baseName; a name without a dot is all base name.
std::string& MakeBaseName(ConversionOptions& options, const char* inputPath);
