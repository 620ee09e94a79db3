#include "cli/plot_step.h"

#include <cstdio>

#include "cli/plot_module.h"


bool ReadPlotStep(const options::OptionValues& values, const options::ExportSettings& settings, PlotStep& step,
                  std::string& error) {
  PlotStep read;
  plot::ParsePlotFormat(options::OptionValue(values, "plot"), read.format);
  const std::string_view size = options::OptionValue(values, "plot-size");
  if (!plot::ParsePlotSize(size, read.size)) {
    error = "--plot-size takes WIDTHxHEIGHT in pixels, each from 200 to 8192, such as 1200x800, not \"" +
            std::string(size) + "\"";
    return false;
  }
  if (!plot::CanWritePlotFormat(read.format)) {
    error = "--plot " + std::string(options::OptionValue(values, "plot")) + " is not available here: use --plot png";
    return false;
  }
  read.selection = {settings.channels, settings.from, settings.to};
  read.dataFiles = settings.format != options::OutputFormat::None;
  if (!read.dataFiles && read.format == plot::PlotFormat::None) {
    error = "--format none writes nothing without --plot";
    return false;
  }
  step = read;
  return true;
}

exports::PictureDrawer PlotDrawer(const PlotStep& step) {
  if (step.format == plot::PlotFormat::None) return {};
  return [step](const std::string& inputPath, const std::string& picturePath, std::string& message) {
    return DrawPlotFileOnDemand(inputPath.c_str(), picturePath, step.format, step.size, step.selection, message);
  };
}

void ReportPicture(const PlotStep& step, const std::string& file, const std::string& absolutePath, bool quiet,
                   std::FILE* stream) {
  if (step.format == plot::PlotFormat::None || quiet) return;
  std::fprintf(stream, "%s: Picture written: %s\n", file.c_str(),
               plot::PlotFileName(absolutePath.c_str(), step.format).c_str());
  std::fflush(stream);
}
