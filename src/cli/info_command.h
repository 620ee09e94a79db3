// tarnwick-convert --info [--json]: what each input holds, read from its
// headers, and what a conversion with --channels, --from and --to would
// write of it; nothing is written.
#pragma once

#include <string>
#include <vector>

#include "capture/capture.h"
#include "options/export_settings.h"

// Narrows `info` to what a conversion with `settings`' channels and window
// writes: the selected channels (a group with none is dropped, with its
// output), and the rows of each time base within the window. False, with
// info.code RC_BAD_WAVEFORM_PARAMETER and `message`, for a channel list that
// names a channel the file lacks.
bool NarrowToSelection(capture::CaptureInfo& info, const options::ExportSettings& settings, std::string& message);

// Prints a summary of each file (or, with `json`, one JSON object per line)
// on standard output, narrowed to the selection of `settings`. `files` are
// the paths as given, `paths` the same made absolute, as the job takes them.
// Returns 0 when every file can be converted, else the code of the first
// that cannot.
int PrintCaptureInfo(const std::vector<std::string>& files, const std::vector<std::string>& paths, bool json,
                     const options::ExportSettings& settings);
