// The capture model as a short summary for people (`tarnwick-convert --info`).
#pragma once

#include <string>
#include <vector>

#include "capture/capture.h"

namespace capture {

// The summary's lines, without their ends: the family and layout, each group
// with its channels, scales, points, interval and time span, a log's facts,
// the classic files and the warnings. The file's own texts (names, units)
// stand in them as they are: a terminal is given them through
// safetext::TerminalText.
using SummaryLines = std::vector<std::string>;
SummaryLines CaptureInfoSummary(const CaptureInfo& info, const std::string& file);

// What a warning tells the user, in one line without its end.
std::string WarningText(const Warning& warning, const CaptureInfo& info);

// A log's date as ISO 8601: "2021-03-09T14:05:07.300".
std::string IsoDateText(const LogDate& date);

}  // namespace capture
