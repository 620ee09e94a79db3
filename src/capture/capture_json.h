// The capture model as JSON, for scripts: one object per input, the same for
// `tarnwick-convert --info --json`, the exports and the Python module.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "capture/capture.h"

namespace capture {

// The object of one input: "file" (the path as given), "family", "code",
// "message", then "layout" and "groups" for waveforms; "channels",
// "records" or "frames", "interval" or "sampleRate", "startTime" for logs;
// "outputs" and "warnings". Non-finite numbers become null; every text is
// well-formed UTF-8 (safetext::ValidUtf8).
nlohmann::ordered_json CaptureInfoJson(const CaptureInfo& info, const std::string& file);

// The same object on one line, without a line end (JSON Lines).
std::string CaptureInfoJsonLine(const CaptureInfo& info, const std::string& file);

// `object` as text (`indent` < 0: on one line) with every control character
// escaped, DEL and the C1 controls too ("\u007f", "\u009b"), so that the text
// is safe on a terminal and reads back as the same object.
std::string JsonText(const nlohmann::ordered_json& object, int indent);

}  // namespace capture
