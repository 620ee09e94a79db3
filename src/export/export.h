// The exports beside the classic output: tidy CSV, npz, MAT and WAV files
// fed by the capture model, each written under a temporary name in the
// output folder and renamed when whole.
#pragma once

#include <string>

#include "job/result_code.h"
#include "options/export_settings.h"

namespace exports {

// Writes the files of `settings.format` (not classic) for the capture at
// `inputPath` into `outputFolder`. On a failure `message` tells the user
// what went wrong in words beyond the code (the file that exists, the
// channel that is not there); it stays empty when the code says it all.
ResultCode ExportCapture(const std::string& inputPath, const std::string& outputFolder,
                         const options::ExportSettings& settings, std::string& message);

}  // namespace exports
