#include "cli/plot_step.h"

#include <cstdio>

#include "cli/plot_module.h"

bool ReadPlotStep(const options::ExportSettings& settings, PlotStep& step, std::string& error) {
  options::PictureSettings picture;
  if (!options::ResolvePicture(settings, picture, error)) return false;
  step = {picture.format, picture.size, picture.selection, settings.format != options::OutputFormat::None};
  return true;
}

ResultCode RunPlotStep(const PlotStep& step, const std::string& file, const std::string& absolutePath, bool quiet,
                       std::FILE* stream) {
  if (step.format == plot::PlotFormat::None) return RC_OK;
  std::string message;
  const ResultCode code =
      WritePlotFileOnDemand(absolutePath.c_str(), "", step.format, step.size, step.selection, message);
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", file.c_str(), message.c_str());
  if (!quiet) {
    if (code == RC_OK) {
      std::fprintf(stream, "%s: Picture written: %s\n", file.c_str(),
                   plot::PlotFileName(absolutePath.c_str(), step.format).c_str());
    } else {
      std::fprintf(stream, "%s: %s\n", file.c_str(), ResultCodeAnsiText(code));
    }
    std::fflush(stream);
  }
  return code;
}
