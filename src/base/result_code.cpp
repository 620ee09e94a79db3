/*
 * Maps result codes to fixed texts; the wide form is widened from the narrow one, so a text is
 * edited in one place.
 */
#include "base/result_code.h"

const char* ResultCodeAnsiText(ResultCode code) {
  switch (code) {
    case RC_PATH_ERROR: return "Path error.";
    case RC_MEMORY_OVERFLOW: return "Memory overflow.";
    case RC_MALLOC_FAILED: return "Failed to malloc memory.";
    case RC_OPEN_FAILED: return "Failed to open binary file.";
    case RC_READ_FAILED: return "Failed to read binary file.";
    case RC_UNKNOWN_FILE: return "Unknown file.";
    case RC_BAD_WAVEFORM_PARAMETER: return "Incorrent waveform parameter.";
    case RC_WRITE_FAILED: return "Failed to write output file.";
    case RC_STOPPED: return "Convert stopped.";
    // RC_OK and unlisted codes both end here, so callers get a valid string for any value.
    default: return "No error.";
  }
}

std::u16string ResultCodeText(ResultCode code) {
  // The texts are plain ASCII, which every ANSI code page maps one to one.
  std::u16string wide;
  for (const char* p = ResultCodeAnsiText(code); *p != '\0'; ++p) wide.push_back(static_cast<char16_t>(*p));
  return wide;
}
