// The capture model as a short summary for people (`tarnwick-convert --info`).
#pragma once

#include <string>

#include "capture/capture.h"

namespace capture {

// Lines ending in "\n": the family and layout, each group with its channels,
// scales, points, interval and time span, a log's facts, the classic files
// and the warnings.
std::string CaptureInfoSummary(const CaptureInfo& info, const std::string& file);

// A quantity with an engineering prefix and its unit: 0.0005 "V" is "500 mV".
std::string EngineeringText(double value, const char* unit);

}  // namespace capture
