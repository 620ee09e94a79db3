// The capture model as a short summary for people (`tarnwick-convert --info`).
#pragma once

#include <string>

#include "capture/capture.h"

namespace capture {

// Lines ending in "\n": the family and layout, each group with its channels,
// scales, points, interval and time span, a log's facts, the classic files
// and the warnings.
std::string CaptureInfoSummary(const CaptureInfo& info, const std::string& file);

// A quantity with an engineering prefix and its unit, to four significant
// digits: 0.5 and "V" give "500 mV", 1e-9 and "s" give "1 ns". Micro is
// written "u", so that every console shows it.
std::string EngineeringText(double value, const char* unit);

// What a warning tells the user, in one line without its end.
std::string WarningText(const Warning& warning, const CaptureInfo& info);

// A log's date as ISO 8601: "2021-03-09T14:05:07.300".
std::string IsoDateText(const LogDate& date);

}  // namespace capture
