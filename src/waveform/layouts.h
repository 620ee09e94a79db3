// The table of waveform layouts: one descriptor per layout, defined beside
// its reader, and the one list of them that recognition, reading, writing
// and naming consult. A new layout is a reader file with its descriptor and
// a line in the list (layouts.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "base/result_code.h"
#include "waveform/decoded_waveform.h"
#include "waveform/waveform.h"
#include "waveform/waveform_input.h"

// The trace groups, in the order a layout writes their files.
enum class TraceGroup { Analog, Digital, Math };

// The number formats of the trace files that differ between layouts.
struct LayoutFormats {
  bool sampleRateAsExp;    // "%+8.6lE" instead of "%.1Lf"
  bool digitalScaleFixed;  // "%12.9Lf" instead of "%+8.6LE"
  bool analogTimeAsExp;    // "%+8.6lE" instead of "%14.11Lf"
};

struct WaveformLayoutInfo {
  WaveformLayout layout;
  const char* name;  // as the capture model's JSON and summary print it: "legacy", "version2", ...
  // Whether the first WAVEFORM_PROBE_BYTES bytes (zero past a short file's
  // end) announce this layout; null for the layout of every other file.
  bool (*recognises)(const std::uint8_t* probe);
  WaveformHeaderDecoder decodeHeader;
  // The whole reader of the classic conversion (ReadWaveformWith and what
  // the layout prints of its own).
  ResultCode (*read)(const char* inputPath, ConversionOptions& options, WaveformWriter writer);
  std::span<const TraceGroup> fileOrder;  // the trace files' order
  LayoutFormats formats;
  // The result of a capture that gives no trace file: RC_UNKNOWN_FILE for the
  // layout every unrecognised file falls to, RC_BAD_WAVEFORM_PARAMETER else.
  ResultCode noTraceFile;
};

// The descriptors, each defined beside its layout's reader.
extern const WaveformLayoutInfo kLegacyLayout;
extern const WaveformLayoutInfo kVersion2Layout;
extern const WaveformLayoutInfo kVersion3Layout;
extern const WaveformLayoutInfo kMarkedLayout;

// Every layout, in the order the probe tests them; the last one takes every
// file that no other recognises.
std::span<const WaveformLayoutInfo* const> WaveformLayouts();

// The descriptor of `layout` (the last one's for a value no layout has).
const WaveformLayoutInfo& LayoutInfo(WaveformLayout layout);

// The result of a capture that gives no trace file at all (nothing enabled):
// a file that fell through to the legacy layout was no capture
// (RC_UNKNOWN_FILE); a capture of another layout has wrong parameters
// (RC_BAD_WAVEFORM_PARAMETER). Never RC_OK: nothing was converted.
ResultCode NoTraceFileCode(WaveformLayout layout);
