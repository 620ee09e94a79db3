// The command line's picture of each file (--plot, --plot-size), drawn after
// its data are written, or alone with --format none.
#pragma once

#include <string>

#include "job/result_code.h"
#include "options/export_settings.h"
#include "options/picture_settings.h"
#include "plot/plot_file.h"

struct PlotStep {
  plot::PlotFormat format = plot::PlotFormat::None;
  plot::PlotSize size;
  plot::PlotSelection selection;
  bool dataFiles = true;  // false with --format none: the picture alone
};

// Reads the step from the resolved settings; false with a message for a
// picture value that cannot be used.
bool ReadPlotStep(const options::ExportSettings& settings, PlotStep& step, std::string& error);

// Draws the picture of `absolutePath` into the current directory and, unless
// quiet, says what came of it on `stream`.
ResultCode RunPlotStep(const PlotStep& step, const std::string& file, const std::string& absolutePath, bool quiet,
                       std::FILE* stream);
