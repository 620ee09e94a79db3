// The outcome of every converter, and the text the user sees for it.
#pragma once

#include <cstdint>
#include <string>

using ResultCode = std::int32_t;

enum : ResultCode {
  RC_OK = 0,
  RC_PATH_ERROR = 1,
  RC_MEMORY_OVERFLOW = 2,
  RC_MALLOC_FAILED = 3,
  RC_OPEN_FAILED = 4,
  RC_READ_FAILED = 5,
  RC_UNKNOWN_FILE = 6,
  RC_BAD_WAVEFORM_PARAMETER = 7,
  RC_WRITE_FAILED = 8,
  RC_STOPPED = 9,  // the job was asked to stop (job/job_stop.h); what it wrote stays
};

// The message of a code as a narrow string; "No error." for any code outside 1..9.
const char* ResultCodeAnsiText(ResultCode code);

// The message as a wide (UTF-16) string, as the dialog shows it.
std::u16string ResultCodeText(ResultCode code);
