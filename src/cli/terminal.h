// Every line the command line prints for people (the --info summary, the
// results, errors and warnings) goes out here: the names of files and the
// texts read from them are shown with their control characters escaped
// (safetext::TerminalText), so that a file cannot retitle or clear the
// user's terminal.
#pragma once

#include <cstdio>
#include <string_view>

// Writes `line` escaped and a line end, then flushes the stream.
void PrintLine(std::FILE* stream, std::string_view line);
