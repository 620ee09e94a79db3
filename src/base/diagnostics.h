// Developer diagnostics of the converters ("len = 2048", "open bin file error").
// They go to standard output unless the front end chooses another stream or
// none; the user never sees them.
#pragma once

#include <cstdio>
#include <string_view>

// nullptr drops the diagnostics.
void SetDiagnosticStream(std::FILE* stream);

// Writes `text` exactly as given (it carries its own line end).
void Diagnostic(std::string_view text);
