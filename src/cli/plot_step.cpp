/*
 * Turns the resolved settings into a PlotStep, hands the jobs a callback that draws from it, and
 * prints the line naming a finished picture. ReadPlotStep has to run first: while the step's
 * format is None, the other two do nothing.
 */
#include "cli/plot_step.h"

#include <cstdio>

#include "cli/plot_module.h"
#include "cli/terminal.h"

bool ReadPlotStep(const options::ExportSettings& settings, PlotStep& step, std::string& error) {
  options::PictureSettings picture;
  if (!options::ResolvePicture(settings, picture, error)) return false;
  step = {picture.format, picture.size, picture.selection, settings.format != options::OutputFormat::None};
  return true;
}

exports::PictureDrawer PlotDrawer(const PlotStep& step) {
  if (step.format == plot::PlotFormat::None) return {};
  // The step is captured by value, so the drawer stays usable after the caller's PlotStep is gone.
  return [step](const std::string& inputPath, const std::string& picturePath, std::string& message) {
    return DrawPlotFileOnDemand(inputPath.c_str(), picturePath, step.format, step.size, step.selection, message);
  };
}

void ReportPicture(const PlotStep& step, const std::string& file, const std::string& absolutePath, bool quiet,
                   std::FILE* stream) {
  if (step.format == plot::PlotFormat::None || quiet) return;
  PrintLine(stream, file + ": Picture written: " + plot::PlotFileName(absolutePath.c_str(), step.format));
}
