// The picture of a run (--plot, --plot-size) read from the resolved
// settings: one reading for the command line, the dialogs' OK and Python.
// Header-only, for programs that link tarnwick_plot_options (the options
// themselves live in the core, which knows nothing of pictures).
#pragma once

#include <string>

#include "options/export_settings.h"
#include "plot/plot_file.h"

namespace options {

struct PictureSettings {
  plot::PlotFormat format = plot::PlotFormat::None;  // None: no picture
  plot::PlotSize size;
  plot::PlotSelection selection;  // the settings' channels and window
};

// The picture of `settings`; false with a message naming the option as
// `wording` says for a size that cannot be used or a kind this build does
// not draw (Windows: png only).
inline bool ResolvePicture(const ExportSettings& settings, PictureSettings& picture, std::string& error,
                           OptionWording wording = OptionWording::CommandLine) {
  PictureSettings read;
  plot::ParsePlotFormat(settings.plot, read.format);
  if (!plot::ParsePlotSize(settings.plotSize, read.size)) {
    error = OptionCalled("plot-size", wording) +
            " takes WIDTHxHEIGHT in pixels, each from 200 to 8192, such as 1200x800, not \"" + settings.plotSize +
            "\"";
    return false;
  }
  if (!plot::CanWritePlotFormat(read.format)) {
    error = OptionCalled("plot", wording) + " " + settings.plot + " is not available here: choose png";
    return false;
  }
  read.selection = {settings.channels, settings.from, settings.to};
  picture = read;
  return true;
}

}  // namespace options
