// The exports beside the classic output: tidy CSV, npz, MAT and WAV files
// fed by the capture model. Every file of one input (data, parts,
// NAME_info.json, the picture) is written under a temporary name in the
// output folder, and all are renamed together when every one is whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result_code.h"
#include "export/settings.h"

namespace exports {

// Draws the picture of the input at `inputPath` into the file `picturePath`
// (the front end's drawing: the command line's on-demand module, or the
// plot library itself). RC_OK, or a code with `message` for what the code
// alone cannot say.
using PictureDrawer =
    std::function<ResultCode(const std::string& inputPath, const std::string& picturePath, std::string& message)>;

// The picture of each input: its file's extension ("png", "svg", "pdf") and
// the drawing; no picture when either is empty.
struct Picture {
  std::string extension;
  PictureDrawer draw;
  bool wanted() const { return !extension.empty() && extension != "none" && draw != nullptr; }
};

// The picture's extension as the options give it (--plot), or empty.
std::string PictureExtension(const options::ExportSettings& settings);

// Writes the files of `settings.format` (not classic) for the capture at
// `inputPath` into `outputFolder`, with the picture when one is wanted; on
// success `outputs` holds the paths written. On a failure nothing of the
// input is left under a final name, and `message` tells the user what went
// wrong in words beyond the code (the file that exists, the channel that is
// not there, the system's reason); it stays empty when the code says it all.
ResultCode ExportCapture(const std::string& inputPath, const std::string& outputFolder,
                         const options::ExportSettings& settings, const Picture& picture,
                         std::vector<std::string>& outputs, std::string& message);
// The same without a picture and without the list of files.
ResultCode ExportCapture(const std::string& inputPath, const std::string& outputFolder,
                         const options::ExportSettings& settings, std::string& message);

// The picture alone beside the classic files: written under a temporary
// name and renamed when whole (replacing a picture of that name only with
// settings.overwrite).
ResultCode WritePictureAlone(const std::string& inputPath, const std::string& outputFolder,
                             const options::ExportSettings& settings, const Picture& picture,
                             std::vector<std::string>& outputs, std::string& message);

// The final names (no folder) an input's outputs would take in the new
// format of `settings`, the picture's among them; empty with `code` and
// `message` set when the input cannot be planned (the job then fails the
// same way).
std::vector<std::string> ExportFileNames(const std::string& inputPath, const options::ExportSettings& settings,
                                         const std::string& pictureExtension, ResultCode& code,
                                         std::string& message);

}  // namespace exports
