// The steps of a conversion job shared by every front end (job_request.h):
// where a logger's classic output goes.
#pragma once

#include <string>

#include "job/result_code.h"

// The logger output path: the current directory, the folder separator and the
// input's file name with its last extension replaced by ".csv".
// Returns 0 when `out` holds it, 1 when none can be derived (no separator, a
// file name without a dot, or a current directory that cannot be read).
int MakeOutputPath(std::string& out, const char* in);
// The same in `folder` (empty: the current directory).
int MakeOutputPath(std::string& out, const char* in, const std::string& folder);
