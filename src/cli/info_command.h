// tarnwick-convert --info [--json]: what each input holds, read from its
// headers; nothing is written.
#pragma once

#include <string>
#include <vector>

// Prints a summary of each file (or, with `json`, one JSON object per line)
// on standard output. `files` are the paths as given, `paths` the same made
// absolute, as the job takes them. Returns 0 when every file can be
// converted, else the code of the first that cannot.
int PrintCaptureInfo(const std::vector<std::string>& files, const std::vector<std::string>& paths, bool json);
