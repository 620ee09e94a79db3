// Which family and layout an input belongs to: the one place of the probe
// rules, shared by the conversion job's choice of converter, the waveform
// dispatch and the capture model.
#pragma once

#include "job/result_code.h"
#include "waveform/decoded_waveform.h"

enum InputFamily { FAMILY_WAVEFORM, FAMILY_MEASURE_LOG, FAMILY_SAMPLE_LOG, FAMILY_UNKNOWN };

struct InputKind {
  InputFamily family = FAMILY_UNKNOWN;
  WaveformLayout layout = LAYOUT_LEGACY;  // for FAMILY_WAVEFORM
  ResultCode code = RC_OK;                // RC_OK, or why it cannot be converted
};

// A measurement log or a sample log when the job would convert it as one
// (a path with a folder and an extension, the log's name part and magic);
// every other input is a waveform capture, its layout chosen by the probe of
// its first bytes. A capture that cannot be opened is RC_OPEN_FAILED.
InputKind RecogniseInput(const char* path);
