#include "cli/info_command.h"

#include <cstdio>

#include "capture/capture.h"
#include "capture/capture_json.h"
#include "capture/capture_text.h"

int PrintCaptureInfo(const std::vector<std::string>& files, const std::vector<std::string>& paths, bool json) {
  int exitStatus = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const capture::CaptureInfo info = capture::ReadCaptureInfo(paths[i].c_str());
    const std::string text = json ? capture::CaptureInfoJsonLine(info, files[i]) + "\n"
                                  : capture::CaptureInfoSummary(info, files[i]);
    std::fputs(text.c_str(), stdout);
    if (info.code != RC_OK && exitStatus == 0) exitStatus = info.code;
  }
  std::fflush(stdout);
  return exitStatus;
}
