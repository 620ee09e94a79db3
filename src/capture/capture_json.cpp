#include "capture/capture_json.h"

namespace capture {

nlohmann::json CaptureInfoJson(const CaptureInfo& info, const std::string& file) {
  nlohmann::json object;
  object["file"] = file;
  object["family"] = FamilyName(info.family);
  object["code"] = info.code;
  object["message"] = ResultCodeAnsiText(info.code);
  return object;
}

std::string CaptureInfoJsonLine(const CaptureInfo& info, const std::string& file) {
  return CaptureInfoJson(info, file).dump();
}

}  // namespace capture
