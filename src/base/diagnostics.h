// Developer diagnostics of the converters ("len = 2048", "open bin file error").
// They go to the stream of the calling thread's job context
// (base/job_context.h), or nowhere; the user never sees them.
#pragma once

#include <string_view>

// Writes `text` exactly as given (it carries its own line end).
void Diagnostic(std::string_view text);
