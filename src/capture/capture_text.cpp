#include "capture/capture_text.h"

namespace capture {

std::string CaptureInfoSummary(const CaptureInfo& info, const std::string& file) {
  return file + ": " + FamilyName(info.family) + "\n";
}

std::string EngineeringText(double, const char* unit) { return unit; }

}  // namespace capture
