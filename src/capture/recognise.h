// What an input is: the one set of rules that decides a file's family (and,
// for a waveform capture, its layout), used by the job and by the waveform
// entry alike.
//
// - Only a file on a disk or a folder is opened: a FIFO, a socket or a device
//   could keep the job waiting for ever, and is refused with RC_OPEN_FAILED.
// - A file that starts with a log magic (eight bytes or more, the magic, a
//   NUL) is that log when its path holds the family's extension (".mlg",
//   ".slg", in any case) and an output name can be made of it; otherwise it is
//   an unknown file. It is never read as a capture (no capture can start with
//   a log magic: its first word is an enable word).
// - Everything else is a capture: marked when the word at byte 36 is the
//   marker, version 3 or 2 by its first word, else the legacy layout.
#pragma once

#include <cstdio>

#include "base/result_code.h"
#include "waveform/decoded_waveform.h"
#include "waveform/waveform.h"

enum InputFamily { FAMILY_WAVEFORM, FAMILY_MEASURE_LOG, FAMILY_SAMPLE_LOG, FAMILY_UNKNOWN };

struct InputKind {
  InputFamily family = FAMILY_UNKNOWN;
  WaveformLayout layout = LAYOUT_LEGACY;  // for FAMILY_WAVEFORM
  ResultCode code = RC_OK;                // RC_OK, or why it cannot be converted (open failed, unknown file...)
};

InputKind RecogniseInput(const char* path);
// RecogniseInput with the file left open for its reader in `file` (null when
// it was not opened): a reader that recognises its input opens it once.
InputKind RecogniseOpenedInput(const char* path, std::FILE*& file);


// Whether `path` holds `extension` anywhere, in any case (".MLG", ".Slg").
bool HasFamilyExtension(const char* path, const char* extension);

// The waveform entries that recognise their input first: a file of another
// family (a log's magic) is never read as a capture.
ResultCode ConvertWaveform(ConversionOptions& options, const char* inputPath);
ResultCode ConvertWaveformWith(ConversionOptions& options, const char* inputPath, WaveformWriter writer);
// The same for an input RecogniseInput has already looked at. Options without
// the screen geometry (a zero field) end in RC_BAD_WAVEFORM_PARAMETER once the
// input has opened, before its family is looked at.
ResultCode ConvertRecognisedWaveform(ConversionOptions& options, const char* inputPath, const InputKind& kind,
                                     WaveformWriter writer);
